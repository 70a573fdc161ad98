// The only module that touches the display page's DOM. It keeps what is shown and writes an
// element only when its shown value changes: the page is meant for weak display hardware, where
// every frame computes but a write that changes nothing would still cost a style pass.
import { isObject, numberOr } from "./values.mjs";

const MESSAGE_COLOURS = ["green", "orange", "red"];
const LOGO_POSITIONS = ["top-left", "top-right", "bottom-left", "bottom-right"];
const FLASH_MS = 1500;
const IDENTIFY_MS = 3000;
const IDENTIFY_MAX_CHARS = 120;

export function createRender(document) {
  const byId = (id) => document.getElementById(id);
  const body = document.body;
  const ui = {
    background: byId("background-image"),
    logo: byId("logo"),
    clock: byId("current-time"),
    clockText: byId("current-time-text"),
    timecode: byId("timecode-display"),
    timecodeText: byId("timecode-text"),
    dot: byId("status-dot"),
    status: byId("status-text"),
    flash: byId("screen-flash"),
    info: byId("timer-info"),
    title: byId("timer-title"),
    speaker: byId("timer-speaker"),
    digits: byId("timer-display"),
    bar: byId("progress-bar"),
    fill: byId("progress-fill"),
    message: byId("message-container"),
    offlineText: byId("offline-text"),
    identify: byId("identify-overlay"),
    scheduleTime: byId("schedule-time"),
    scheduleEnd: byId("schedule-end"),
    schedulePlan: byId("schedule-plan"),
    scheduleNext: byId("schedule-next"),
    nextTitle: byId("next-title"),
    nextSpeaker: byId("next-speaker"),
    nextDetails: byId("next-details"),
  };
  const compactElements = [ui.digits, ui.title, ui.speaker, ui.info, ui.bar];
  const shown = {
    title: "",
    speaker: "",
    digits: "00:00",
    digitsColour: "",
    fillColour: "",
    width: "",
    messageText: "",
    messageClass: "",
    compact: false,
    blackout: false,
    countdownOnly: false,
    showSchedule: false,
    showNext: false,
    logoUrl: "",
    logoClass: "",
    logoTransform: "",
    logoDisplayed: false,
    backgroundUrl: "",
    backgroundClass: "",
    backgroundDisplayed: false,
    clockDisplayed: false,
    clockText: "",
    timecodeDisplayed: false,
    timecodeText: "--:--:--:--",
    connected: false,
    status: "Connexion...",
    offline: false,
    offlineText: "Hors ligne",
    scheduleTime: "",
    scheduleEnd: "",
    schedulePlan: "",
    schedulePlanClass: "",
    scheduleNext: "",
    nextTitle: "",
    nextSpeaker: "",
    nextDetails: "",
  };
  let flashTimer = null;
  let identifyTimer = null;

  function setText(element, key, text) {
    if (shown[key] !== text) {
      shown[key] = text;
      element.textContent = text; // always text: texts from the show never become markup
    }
  }

  function setDisplayed(element, key, displayed) {
    if (shown[key] !== displayed) {
      shown[key] = displayed;
      element.style.display = displayed ? "block" : "none";
    }
  }

  function swapClass(element, key, name) {
    const previous = shown[key];
    if (previous === name) {
      return;
    }
    if (previous) {
      element.classList.remove(previous);
    }
    if (name) {
      element.classList.add(name);
    }
    shown[key] = name;
  }

  function setClassName(element, key, name) {
    if (shown[key] !== name) {
      shown[key] = name;
      element.className = name;
    }
  }

  function setBodyClass(key, name, on) {
    if (shown[key] !== on) {
      shown[key] = on;
      body.classList.toggle(name, on);
    }
  }

  function setCompact(compact) {
    if (shown.compact !== compact) {
      shown.compact = compact;
      for (const element of compactElements) {
        element.classList.toggle("compact", compact);
      }
    }
  }

  function startFlash() {
    // Taking the classes off and reading the layout restarts animations already running.
    ui.message.classList.remove("flash");
    ui.flash.classList.remove("active");
    void ui.flash.offsetWidth;
    ui.message.classList.add("flash");
    ui.flash.classList.add("active");
    shown.messageClass = ui.message.className;
    clearTimeout(flashTimer);
    flashTimer = setTimeout(() => {
      flashTimer = null;
      ui.message.classList.remove("flash");
      ui.flash.classList.remove("active");
      shown.messageClass = ui.message.className;
    }, FLASH_MS);
  }

  function showImage(element, prefix, url, className) {
    if (shown[prefix + "Url"] !== url) {
      shown[prefix + "Url"] = url;
      element.src = url;
    }
    if (!shown[prefix + "Displayed"]) {
      shown[prefix + "Displayed"] = true;
      element.style.display = "block";
      // Laid out once while still transparent, so that "visible" fades it in.
      void element.offsetWidth;
    }
    setClassName(element, prefix + "Class", className);
  }

  function hideImage(element, prefix) {
    if (shown[prefix + "Displayed"]) {
      shown[prefix + "Displayed"] = false;
      shown[prefix + "Class"] = "";
      element.style.display = "none";
      element.className = "";
    }
  }

  ui.logo.addEventListener("error", () => console.warn("Chronel: logo introuvable:", ui.logo.src));
  ui.background.addEventListener("error", () =>
    console.warn("Chronel: image de fond introuvable:", ui.background.src));

  return {
    // The device's options: ?bg=transparent, ?scale=<factor> (the view is view()'s).
    options(search) {
      const options = new URLSearchParams(search);
      if (options.get("bg") === "transparent") {
        body.classList.add("transparent");
      }
      const scale = parseFloat(options.get("scale") || "");
      // Zero, negative and unreadable factors would hide or mirror the page: they mean no scaling.
      if (Number.isFinite(scale) && scale > 0 && scale !== 1) {
        body.style.transform = "scale(" + scale + ")";
      }
    },

    // The title and speaker of the current timer (null: none selected).
    timer(timer) {
      if (timer === null) {
        setText(ui.title, "title", "Aucun timer sélectionné");
        setText(ui.speaker, "speaker", "");
        return;
      }
      setText(ui.title, "title", typeof timer.title === "string" ? timer.title : String(timer.title ?? ""));
      setText(ui.speaker, "speaker", typeof timer.speaker === "string" ? timer.speaker : "");
    },

    // A countdown view (countdown.mjs): null colours leave the colours as they are.
    countdown(view) {
      // Hidden digits: the end text in their place, at the size of a title (nothing for a card).
      const ended = typeof view.endText === "string";
      setText(ui.digits, "digits", ended ? view.endText : view.digits);
      setBodyClass("digitsEnded", "digits-ended", ended);
      if (view.digitsColour !== null) {
        swapClass(ui.digits, "digitsColour", view.digitsColour);
      }
      if (view.fillColour !== null) {
        swapClass(ui.fill, "fillColour", view.fillColour);
      }
      if (shown.width !== view.width) {
        shown.width = view.width;
        ui.fill.style.width = view.width;
      }
    },

    // The speaker message of a view; flashRises: this view starts a flash.
    message(view, flashRises) {
      const message = isObject(view.message) ? view.message : {};
      const text = typeof message.text === "string" ? message.text : "";
      if (message.visible !== true || text === "") {
        setClassName(ui.message, "messageClass", "");
        setCompact(false);
        return;
      }
      const colour = MESSAGE_COLOURS.includes(message.color) ? message.color : "green";
      setText(ui.message, "messageText", text);
      setClassName(ui.message, "messageClass", "visible " + colour);
      setCompact(true);
      if (flashRises) {
        startFlash();
      }
    },

    // What the page shows (display_role.mjs): the countdown alone, the stage manager's panel, or
    // what comes next.
    view(shown) {
      setBodyClass("countdownOnly", "only-timer", shown.countdownOnly);
      setBodyClass("showSchedule", "show-schedule", shown.show === "schedule");
      setBodyClass("showNext", "show-next", shown.show === "next");
    },

    // full: nothing but black, not even the logo, the clock or the connection badge.
    blackout(on, full = false) {
      setBodyClass("blackout", "blackout", on);
      setBodyClass("fullBlackout", "full-blackout", on && full);
    },

    // The show's look: logo, background, and whether the clock and the timecode show.
    customization(custom) {
      if (!isObject(custom)) {
        return;
      }
      const logoUrl = typeof custom.logo_url === "string" ? custom.logo_url : "";
      if (logoUrl !== "") {
        const position = LOGO_POSITIONS.includes(custom.logo_position) ? custom.logo_position : "top-left";
        showImage(ui.logo, "logo", logoUrl, "visible " + position);
        const scale = numberOr(custom.logo_scale, 1);
        const transform = scale === 1 ? "" : "scale(" + scale + ")";
        if (shown.logoTransform !== transform) {
          shown.logoTransform = transform;
          ui.logo.style.transform = transform;
        }
      } else {
        hideImage(ui.logo, "logo");
      }
      const backgroundUrl = typeof custom.background_url === "string" ? custom.background_url : "";
      if (backgroundUrl !== "") {
        showImage(ui.background, "background", backgroundUrl, "visible");
      } else {
        hideImage(ui.background, "background");
      }
      setDisplayed(ui.clock, "clockDisplayed", custom.show_current_time === true);
      setDisplayed(ui.timecode, "timecodeDisplayed", custom.show_timecode === true);
    },

    clockShown() {
      return shown.clockDisplayed;
    },

    clock(text) {
      setText(ui.clockText, "clockText", text);
    },

    timecode(text) {
      setText(ui.timecodeText, "timecodeText", text);
    },

    // Out of touch with the server while a timer runs, with the text that says since when.
    offline(offline, text) {
      setBodyClass("offline", "offline", offline);
      if (offline) {
        setText(ui.offlineText, "offlineText", text);
      }
    },

    status(text, connected) {
      if (shown.connected !== connected) {
        shown.connected = connected;
        ui.dot.classList.toggle("connected", connected);
      }
      setText(ui.status, "status", text);
    },

    // The stage manager's panel (schedule.mjs's schedulePanel): the time of day, the projected
    // end, the plan, and the line of what comes next.
    schedule(panel, nextLine) {
      setText(ui.scheduleTime, "scheduleTime", panel.time);
      setText(ui.scheduleEnd, "scheduleEnd", panel.end);
      setText(ui.schedulePlan, "schedulePlan", panel.plan);
      setClassName(ui.schedulePlan, "schedulePlanClass", panel.planClass);
      setText(ui.scheduleNext, "scheduleNext", nextLine);
    },

    // What comes next (next_up.mjs's nextUp and its details; null: nothing follows).
    nextUp(up, details) {
      setText(ui.nextTitle, "nextTitle", up === null ? "Aucun timer ensuite" : up.title);
      setText(ui.nextSpeaker, "nextSpeaker", up === null ? "" : up.speaker);
      setText(ui.nextDetails, "nextDetails", details);
    },

    // The name the operator gave this display, over everything (as text, never markup).
    identify(name) {
      const overlay = ui.identify;
      overlay.textContent = typeof name === "string" ? name.slice(0, IDENTIFY_MAX_CHARS) : "";
      overlay.classList.add("shown");
      if (typeof overlay.showModal === "function" && !overlay.open) {
        overlay.showModal();
      }
      clearTimeout(identifyTimer);
      identifyTimer = setTimeout(() => {
        identifyTimer = null;
        overlay.classList.remove("shown");
        if (overlay.open) {
          overlay.close();
        }
      }, IDENTIFY_MS);
    },
  };
}
