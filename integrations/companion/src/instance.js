// The connection as Companion runs it: its settings, and the link's news turned into variables,
// feedbacks and the status. Made over the host's base class (InstanceBase in Companion, a stand-in
// in the tests), so everything the module asks of Companion goes through that class's methods.
import { InstanceStatus } from "@companion-module/base";
import WebSocket from "ws";
import { actionDefinitions, timerChoiceOption } from "./commands.js";
import { feedbackDefinitions, feedbacksToCheck } from "./feedbacks.js";
import { LinkStatus, ShowLink } from "./link.js";
import { presetDefinitions } from "./presets.js";
import { VARIABLES, msUntilNextChange, showValues } from "./show_values.js";

export const DEFAULT_PORT = 8080;

const STATUS = {
  [LinkStatus.ok]: InstanceStatus.Ok,
  [LinkStatus.connecting]: InstanceStatus.Connecting,
  [LinkStatus.badToken]: InstanceStatus.AuthenticationFailure,
  [LinkStatus.refused]: InstanceStatus.BadConfig,
  [LinkStatus.unreachable]: InstanceStatus.ConnectionFailure,
};

export const CONFIG_FIELDS = [
  { type: "static-text", id: "info", width: 12, label: "Chronel",
    value: "L'adresse et le port du serveur des écrans, et le jeton de Configuration → Télécommande " +
      "(la télécommande HTTP doit être activée)." },
  { type: "textinput", id: "host", label: "Hôte", width: 8, default: "127.0.0.1", required: true },
  { type: "number", id: "port", label: "Port", width: 4, default: DEFAULT_PORT, min: 1, max: 65535, required: true },
  { type: "secret-text", id: "token", label: "Jeton", width: 12, default: "" },
];

// Real timers and sockets; a test passes its own where it needs to.
const realIo = {
  WebSocket,
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (timer) => clearTimeout(timer),
  now: () => performance.now(),
};

export function chronelInstanceClass(Base, io = realIo) {
  return class ChronelInstance extends Base {
    async init(config, isFirstInit, secrets) {
      this.values = {};
      this.facts = { link: null };
      this.changeTimer = null;
      this.link = new ShowLink({
        status: (status, text) => this._onStatus(status, text),
        view: () => this._refresh(),
        clock: () => this._refresh(),
        timers: (timers) => {
          this._defineForTimers(timers);
          this._refresh();
        },
        log: (level, text) => this.log(level, text),
      }, io);
      this.timerChoices = null;
      this._defineForTimers(null);
      this.setVariableDefinitions(VARIABLES);
      this.setPresetDefinitions(presetDefinitions(this.label));
      this._refresh();
      this._start(config, secrets);
    }

    async configUpdated(config, secrets) {
      this.setPresetDefinitions(presetDefinitions(this.label));
      this._start(config, secrets);
    }

    async destroy() {
      this.destroyed = true;
      io.clearTimeout(this.changeTimer);
      this.changeTimer = null;
      this.link?.stop();
    }

    getConfigFields() {
      return CONFIG_FIELDS;
    }

    // The actions and feedbacks, whose timer lists follow the running order's ids and titles.
    _defineForTimers(timers) {
      const choices = JSON.stringify(timerChoiceOption(timers).choices);
      if (choices === this.timerChoices) {
        return;
      }
      this.timerChoices = choices;
      this.setActionDefinitions(actionDefinitions((request, row) => this._run(request, row), () => this.link.view,
        timers));
      this.setFeedbackDefinitions(feedbackDefinitions(() => this.facts, timers));
    }

    _start(config, secrets) {
      this.link.start({
        host: String(config?.host ?? "").trim(),
        port: Number(config?.port) || 0,
        token: String(secrets?.token ?? "").trim(),
      });
    }

    async _run(request, row) {
      try {
        if (request.command) {
          await this.link.command(request);
        } else {
          await this.link.changeSettings(request.args);
        }
      } catch (error) {
        this.log("warn", `${row.name} : ${error.message}`);
        throw error;
      }
    }

    _onStatus(status, text) {
      this.updateStatus(STATUS[status], text);
      this._refresh();
    }

    // Sets the variables that changed and rechecks the feedbacks whose facts moved, then waits for
    // the next instant a value changes by itself (the countdown's flip, the clock's second).
    _refresh() {
      io.clearTimeout(this.changeTimer);
      this.changeTimer = null;
      if (this.destroyed) {
        return;
      }
      const now = this.link.now();
      const { values, facts } = showValues(this.link.view, this.link.timers, now);
      facts.link = this.link.status;
      const changed = {};
      for (const [id, value] of Object.entries(values)) {
        if (this.values[id] !== value) {
          changed[id] = value;
        }
      }
      this.values = values;
      if (Object.keys(changed).length > 0) {
        this.setVariableValues(changed);
      }
      const check = feedbacksToCheck(this.facts, facts);
      this.facts = facts;
      if (check.length > 0) {
        this.checkFeedbacks(...check);
      }
      if (this.link.status === LinkStatus.ok && this.link.view !== null) {
        this.changeTimer = io.setTimeout(() => this._refresh(), msUntilNextChange(this.link.view, now) + 1);
      }
    }
  };
}
