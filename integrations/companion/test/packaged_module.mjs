// The packaged module (pkg/, as companion-module-build leaves it) starts as Companion starts a
// connection: a child process with an IPC channel that registers, takes its settings and
// defines its actions and variables. Run by scripts/companion-module.sh after the build.
import assert from "node:assert/strict";
import { fork } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const pkg = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "pkg");
const child = fork(path.join(pkg, "main.js"), [], {
  env: { ...process.env, MODULE_MANIFEST: path.join(pkg, "companion/manifest.json"), CONNECTION_ID: "chronel-1",
    VERIFICATION_TOKEN: "check" },
  stdio: ["ignore", "inherit", "inherit", "ipc"],
});
const seen = new Map();
const deadline = setTimeout(() => {
  child.kill();
  assert.fail(`the packaged module did not start; it said: ${[...seen.keys()].join(", ")}`);
}, 20000);

const call = (name, payload) => child.send({ direction: "call", name, payload: JSON.stringify(payload), callbackId: 1 });
child.on("message", (message) => {
  if (message.direction === "call") {
    seen.set(message.name, message.payload === undefined ? null : JSON.parse(message.payload));
    if (message.name === "register") {
      child.send({ direction: "response", callbackId: message.callbackId, success: true, payload: "{}" });
      // Nothing listens on port 9 of the loopback: the module starts all the same.
      call("init", { label: "chronel", isFirstInit: false, lastUpgradeIndex: -1,
        config: { host: "127.0.0.1", port: 9 }, secrets: { token: "0".repeat(32) } });
    }
  } else if (message.direction === "response" && message.callbackId === 1) {
    assert.equal(message.success, true, `init failed: ${message.payload}`);
  }
  const actions = seen.get("setActionDefinitions");
  const variables = seen.get("setVariableDefinitions");
  if (actions && variables) {
    assert.ok(actions.actions.some((action) => action.id === "select_position"), "actions defined");
    assert.ok(variables.variables.some((variable) => variable.id === "time_left"), "variables defined");
    clearTimeout(deadline);
    child.kill();
    console.log("packaged module: registered, initialised, actions and variables defined");
  }
});
