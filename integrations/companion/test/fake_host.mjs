// Companion's side of the module, as far as the module reaches it: the methods of InstanceBase it
// calls, recording what it was told. Everything else is the module's own code.
export class FakeInstanceBase {
  constructor(label = "chronel") {
    this.label = label;
    this.status = null;
    this.statusText = null;
    this.statuses = [];
    this.values = {};
    // Every setVariableValues call, with the values it set.
    this.valueCalls = [];
    this.checked = [];
    this.logs = [];
    this.listeners = new Set();
  }

  updateStatus(status, text) {
    this.status = status;
    this.statusText = text ?? null;
    this.statuses.push(status);
    this._changed();
  }

  setActionDefinitions(actions) {
    this.actions = actions;
  }

  setFeedbackDefinitions(feedbacks) {
    this.feedbacks = feedbacks;
  }

  setPresetDefinitions(presets) {
    this.presets = presets;
  }

  setVariableDefinitions(variables) {
    this.variables = variables;
  }

  setVariableValues(values) {
    this.valueCalls.push({ ...values });
    Object.assign(this.values, values);
    this._changed();
  }

  checkFeedbacks(...ids) {
    this.checked.push(ids);
    this._changed();
  }

  log(level, text) {
    this.logs.push(`${level}: ${text}`);
  }

  // What the test does as Companion would.

  // Runs an action as a button press does; variables in its texts are taken as they are.
  runAction(actionId, options = {}) {
    const definition = this.actions[actionId];
    const defaults = Object.fromEntries(definition.options.map((option) => [option.id, option.default]));
    return definition.callback({ actionId, options: { ...defaults, ...options } },
      { parseVariablesInString: async (text) => text });
  }

  feedback(feedbackId, options = {}) {
    const definition = this.feedbacks[feedbackId];
    const defaults = Object.fromEntries(definition.options.map((option) => [option.id, option.default]));
    return definition.callback({ feedbackId, options: { ...defaults, ...options } });
  }

  // Resolves once the check holds after something the module told the host, or rejects after
  // timeoutMs with what the host was last told.
  waitFor(check, what, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
      const listener = () => {
        let result;
        try {
          result = check(this);
        } catch (error) {
          result = false;
        }
        if (result) {
          clearTimeout(timer);
          this.listeners.delete(listener);
          resolve(result);
        }
      };
      const timer = setTimeout(() => {
        this.listeners.delete(listener);
        reject(new Error(`not seen in ${timeoutMs} ms: ${what}; status ${this.status} (${this.statusText}), ` +
          `values ${JSON.stringify(this.values)}, logs ${JSON.stringify(this.logs.slice(-5))}`));
      }, timeoutMs);
      this.listeners.add(listener);
      listener();
    });
  }

  _changed() {
    for (const listener of [...this.listeners]) {
      listener();
    }
  }
}
