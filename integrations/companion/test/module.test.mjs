// The module against the real program: its actions change the show, its variables and feedbacks
// follow it, and its connection survives a refused token and a restart. Companion itself is the
// stand-in of fake_host.mjs.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { InstanceStatus } from "@companion-module/base";
import { remainingMs } from "../../../services/server/web/countdown.mjs";
import { chronelInstanceClass } from "../src/instance.js";
import { ChronelProgram } from "./chronel_program.mjs";
import { FakeInstanceBase } from "./fake_host.mjs";

const Instance = chronelInstanceClass(FakeInstanceBase);
const PRESETS = [{ text: "Plus que 5 minutes", color: "orange" }];

async function connected(program, token = program.token) {
  const module = new Instance();
  await module.init({ host: "127.0.0.1", port: program.port }, true, { token });
  await module.waitFor((host) => host.status === InstanceStatus.Ok, "connected");
  return module;
}

async function addTimers(program, timers) {
  const ids = [];
  for (const timer of timers) {
    ids.push((await program.api("POST", "timers", timer)).id);
  }
  return ids;
}

describe("against a running show", () => {
  const program = new ChronelProgram({ settings: { message_presets: PRESETS } });
  let module;
  let ids;

  before(async () => {
    await program.start();
    ids = await addTimers(program, [
      { title: "Ouverture", speaker: "Marie Curie", duration_ms: 300000 },
      { title: "Keynote", speaker: "Paul Langevin", duration_ms: 1200000 },
      { title: "Questions", speaker: "", duration_ms: 600000 },
    ]);
    module = await connected(program);
  });

  after(async () => {
    await module?.destroy();
    await program.dispose();
  });

  // Each row: the action and its options, what the show then holds (GET /api/v1/show), and what
  // the buttons then show (variables and feedbacks, once the show's change came back).
  const steps = [
    ["select_position", { position: 1 }, (show) => show.current_id === ids[0],
      (host) => host.values.current_title === "Ouverture" && host.values.current_position === 1 &&
        host.values.next_title === "Keynote" && host.values.next_position === 2 && host.values.timer_count === 3 &&
        host.feedback("timer_current", { by: "position", position: 1 }) &&
        host.feedback("playback", { state: "stopped" }) && host.values.time_left === "05:00" &&
        // The timers to choose from, as the running order names them.
        host.actions.select_id.options[0].choices.map((choice) => choice.label).join() ===
          "1. Ouverture,2. Keynote,3. Questions" &&
        host.feedbacks.timer_current.options[2].choices[1].id === ids[1]],
    ["select_id", { id: "IDS[1]" }, (show) => show.current_id === ids[1],
      (host) => host.values.current_speaker === "Paul Langevin" && host.values.current_duration === "20:00" &&
        host.feedback("timer_current", { by: "id", id: ids[1] }) &&
        !host.feedback("timer_current", { by: "position", position: 1 })],
    ["start", {}, (show) => show.transport.running === true, (host) => host.feedback("playback", { state: "running" })],
    ["pause", {}, (show) => show.transport.running === false, (host) => host.feedback("playback", { state: "paused" })],
    ["toggle", {}, (show) => show.transport.running === true, (host) => host.values.playback === "running"],
    ["toggle", {}, (show) => show.transport.running === false, (host) => host.values.playback === "paused"],
    ["reset", {}, (show) => show.transport.remaining_ms === 1200000,
      (host) => host.feedback("playback", { state: "stopped" }) && host.values.time_left === "20:00"],
    ["add_time", { seconds: 60 }, (show) => show.transport.remaining_ms === 1260000,
      (host) => host.values.time_left === "21:00" && host.values.time_left_hms === "00:21:00"],
    ["subtract_time", { seconds: 10 }, (show) => show.transport.remaining_ms === 1250000,
      (host) => host.values.time_left === "20:50" && host.values.time_left_s === 1250],
    ["next", {}, (show) => show.current_id === ids[2],
      (host) => host.values.current_position === 3 && host.values.next_title === "" && host.values.next_position === ""],
    ["previous", {}, (show) => show.current_id === ids[1], (host) => host.values.current_position === 2],
    ["go", {}, (show) => show.current_id === ids[2] && show.transport.running === true,
      (host) => host.values.current_title === "Questions" && host.values.playback === "running"],
    ["pause", {}, (show) => show.transport.running === false, (host) => host.values.playback === "paused"],
    ["message", { text: "Merci de conclure", color: "orange" },
      (show) => show.message.visible === true && show.message.text === "Merci de conclure" && show.message.color === "orange",
      (host) => host.values.message_text === "Merci de conclure" && host.values.message_color === "orange" &&
        host.feedback("message_shown", { color: "orange" }) && !host.feedback("message_shown", { color: "red" })],
    ["hide_message", {}, (show) => show.message.visible === false,
      (host) => !host.feedback("message_shown", { color: "any" }) && host.values.message_visible === "false"],
    ["flash", { text: "Applaudissements", color: "red" },
      (show) => show.message.visible === true && show.message.text === "Applaudissements" && show.message.color === "red",
      (host) => host.feedback("message_shown", { color: "red" })],
    ["preset", { index: 1 }, (show) => show.message.text === "Plus que 5 minutes" && show.message.color === "orange",
      (host) => host.values.message_text === "Plus que 5 minutes"],
    ["blackout", { value: "on" }, (show) => show.blackout === true, (host) => host.feedback("blackout")],
    ["blackout", { value: "toggle" }, (show) => show.blackout === false, (host) => !host.feedback("blackout")],
    ["auto_advance", { value: "on" }, (show) => show.auto_advance === true, (host) => host.feedback("auto_advance")],
    ["auto_advance", { value: "off" }, (show) => show.auto_advance === false, (host) => !host.feedback("auto_advance")],
    ["overtime", { value: "toggle" }, (show) => show.settings.overtime === true, (host) => host.feedback("overtime")],
    ["overtime", { value: "off" }, (show) => show.settings.overtime === false, (host) => !host.feedback("overtime")],
  ];

  test("each action changes the show, and the buttons follow it", async () => {
    for (const [actionId, options, inShow, onButtons] of steps) {
      const given = Object.fromEntries(Object.entries(options).map(([key, value]) =>
        [key, typeof value === "string" && value.startsWith("IDS[") ? ids[Number(value[4])] : value]));
      await module.runAction(actionId, given);
      const show = await program.api("GET", "show");
      assert.ok(inShow(show), `${actionId} ${JSON.stringify(options)}: the show holds ${JSON.stringify(show)}`);
      await module.waitFor(onButtons, `${actionId} ${JSON.stringify(options)} on the buttons`);
    }
  });

  test("a command the show refuses fails the action with the show's reason", async () => {
    await assert.rejects(module.runAction("preset", { index: 2 }), /404.*preset/);
    await assert.rejects(module.runAction("select_position", { position: 9 }), /404/);
    await assert.rejects(module.runAction("message", { text: "  " }), /vide/);
  });

  test("a list changed elsewhere moves the positions and the count", async () => {
    await module.runAction("select_id", { id: ids[1] });
    await module.waitFor((host) => host.values.current_position === 2, "position 2");
    await program.api("POST", "timers", { title: "Accueil", duration_ms: 60000, position: 1 });
    await module.waitFor((host) => host.values.current_position === 3 && host.values.timer_count === 4 &&
      host.actions.select_id.options[0].choices[0].label === "1. Accueil",
      "position 3 of 4 after a timer was put first, and the choice of timers with it");
  });

  test("against a planned start, the buttons show the projected and planned ends", async () => {
    await program.api("PATCH", "settings", { planned_start: "00:00" });
    await module.waitFor((host) => /^\d\d:\d\d$/.test(host.values.planned_end) && host.values.plan !== "" &&
      /^\d\d:\d\d$/.test(host.values.projected_end) && typeof host.values.late_s === "number",
      "planned end, plan and lateness");
    const { late_s: late, plan } = module.values;
    assert.match(plan, late > 0 ? /^En retard de / : late < 0 ? /^En avance de / : /^À l'heure$/);
  });
});

describe("the countdown on the buttons", () => {
  const program = new ChronelProgram();
  let module;

  before(async () => {
    await program.start();
    await addTimers(program, [{ title: "Court", duration_ms: 3500, warn_yellow_ms: 2000, warn_red_ms: 1000 }]);
    await program.api("PATCH", "settings", { overtime: true });
    module = await connected(program);
  });

  after(async () => {
    await module?.destroy();
    await program.dispose();
  });

  test("changes once a second, at each flip, down to zero and on into overtime", async () => {
    await module.runAction("select_position", { position: 1 });
    await module.waitFor((host) => host.values.time_left === "00:03", "the timer selected");
    const from = module.valueCalls.length;
    // The time left on the show's clock when each new second is shown: just past its flip.
    const shownAt = [];
    const setValues = module.setVariableValues.bind(module);
    module.setVariableValues = (values) => {
      if ("time_left_s" in values && module.link.view.running) {
        shownAt.push(remainingMs(module.link.view, module.link.now()));
      }
      setValues(values);
    };
    await module.runAction("start");
    await module.waitFor((host) => host.values.time_left_signed_s === -2, "two seconds of overtime", 15000);
    const calls = module.valueCalls.slice(from);
    const seconds = calls.filter((call) => "time_left_signed_s" in call).map((call) => call.time_left_signed_s);
    // Every second shown once, none skipped: no polling, no late flips.
    assert.deepEqual(seconds, [2, 1, 0, -1, -2]);
    const texts = calls.filter((call) => "time_left" in call).map((call) => call.time_left);
    assert.deepEqual(texts, ["00:02", "00:01", "00:00", "+00:00", "+00:01", "+00:02"]);
    assert.equal(shownAt.length, 3);
    shownAt.forEach((left, index) => {
      const flip = (3 - index) * 1000;
      assert.ok(left < flip && left > flip - 400, `second ${2 - index} shown with ${left} ms left`);
    });
    const phases = calls.filter((call) => "phase" in call).map((call) => call.phase);
    assert.deepEqual(phases, ["warning", "danger", "overtime"]);
    assert.equal(module.values.time_left_hms, "-00:00:02");
    assert.equal(module.feedback("phase", { phase: "overtime" }), true);
    // A call sets only values that changed.
    const last = {};
    for (const call of calls) {
      for (const [id, value] of Object.entries(call)) {
        assert.notEqual(last[id], value, `${id} set again to ${value}`);
        last[id] = value;
      }
    }
  });
});

describe("the connection", () => {
  test("a refused token says so and is not tried again until the settings change", async () => {
    const program = new ChronelProgram();
    await program.start();
    const module = new Instance();
    try {
      await module.init({ host: "127.0.0.1", port: program.port }, true, { token: "0".repeat(32) });
      await module.waitFor((host) => host.status === InstanceStatus.AuthenticationFailure, "bad token");
      assert.equal(module.feedback("connection", { status: "bad_token" }), true);
      await assert.rejects(module.runAction("start"), /connexion/);
      const refusals = module.statuses.length;
      await new Promise((resolve) => setTimeout(resolve, 2500));
      assert.equal(module.statuses.length, refusals, "no new try with the same token");
      await module.configUpdated({ host: "127.0.0.1", port: program.port }, { token: program.token });
      await module.waitFor((host) => host.status === InstanceStatus.Ok, "connected with the right token");
    } finally {
      await module.destroy();
      await program.dispose();
    }
  });

  test("a show that stops is unreachable, and comes back by itself when it starts again", async () => {
    const program = new ChronelProgram();
    await program.start();
    await addTimers(program, [{ title: "Ouverture", duration_ms: 300000 }]);
    const module = await connected(program);
    try {
      await module.runAction("select_position", { position: 1 });
      await module.waitFor((host) => host.values.current_title === "Ouverture", "the timer selected");
      await program.stop();
      await module.waitFor((host) => host.status === InstanceStatus.ConnectionFailure, "unreachable");
      assert.equal(module.feedback("connection", { status: "unreachable" }), true);
      await program.start();
      await module.waitFor((host) => host.status === InstanceStatus.Ok, "connected again", 15000);
      await module.runAction("start");
      await module.waitFor((host) => host.values.playback === "running" && host.values.current_title === "Ouverture",
        "the show runs again from the buttons");
    } finally {
      await module.destroy();
      await program.dispose();
    }
  });

  test("a show that hangs without closing is given up, and taken again once it answers", async () => {
    const program = new ChronelProgram();
    await program.start();
    const module = await connected(program);
    try {
      program.child.kill("SIGSTOP");
      await module.waitFor((host) => host.status === InstanceStatus.ConnectionFailure, "given up", 15000);
      program.child.kill("SIGCONT");
      await module.waitFor((host) => host.status === InstanceStatus.Ok, "connected again", 15000);
    } finally {
      program.child?.kill("SIGCONT");
      await module.destroy();
      await program.dispose();
    }
  });

  test("with remote control off the settings are at fault, and it connects once remote control is on", async () => {
    const program = new ChronelProgram();
    await program.start({ remoteControl: false });
    const module = new Instance();
    try {
      await module.init({ host: "127.0.0.1", port: program.port }, true, { token: program.token });
      await module.waitFor((host) => host.status === InstanceStatus.BadConfig && /403/.test(host.statusText),
        "refused: remote control off");
      await program.stop();
      await program.start();
      await module.waitFor((host) => host.status === InstanceStatus.Ok, "connected once remote control is on", 15000);
    } finally {
      await module.destroy();
      await program.dispose();
    }
  });

  test("a host nothing listens on is unreachable, tried again every few seconds", async () => {
    const program = new ChronelProgram();
    await program.start();
    const port = program.port;
    await program.dispose();
    const module = new Instance();
    try {
      await module.init({ host: "127.0.0.1", port }, true, { token: program.token });
      await module.waitFor((host) => host.statuses.filter((status) => status === InstanceStatus.Connecting).length >= 2,
        "a second try");
      assert.equal(module.status === InstanceStatus.ConnectionFailure || module.status === InstanceStatus.Connecting, true);
    } finally {
      await module.destroy();
    }
  });
});
