// The action table against the show's own table of commands: every command a remote surface may
// give has its action, and what an action's options send is what the show reads.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { ACTIONS, MAX_MESSAGE_CHARS, requestOf } from "../src/commands.js";

// The remote commands' names, read from the rows of the C++ table.
function remoteCommandNames() {
  const source = readFileSync(new URL("../../../models/commands/command_table.cpp", import.meta.url), "utf8");
  const names = [...source.matchAll(/\.name = "(\w+)",\s*\.remote = true/g)].map((match) => match[1]);
  assert.ok(names.length > 10, "the command table's rows were read");
  return names;
}

test("every remote command of the show has an action, and every action a command", () => {
  const remote = remoteCommandNames();
  const sent = new Set(ACTIONS.filter((row) => row.command).map((row) => row.command));
  assert.deepEqual(remote.filter((name) => !sent.has(name)), [], "commands without an action");
  assert.deepEqual([...sent].filter((name) => !remote.includes(name)), [], "actions for no command");
});

test("the options become the arguments the show reads", async (t) => {
  const row = (id) => ACTIONS.find((action) => action.id === id);
  const cases = [
    ["add_time", { seconds: 90.4 }, null, { command: "addtime", args: { ms: 90000 } }],
    ["subtract_time", { seconds: 0 }, null, { command: "subtracttime", args: { ms: 1000 } }],
    ["add_time", { seconds: 1e9 }, null, { command: "addtime", args: { ms: 86400000 } }],
    ["select_id", { id: " abc " }, null, { command: "select", args: { id: "abc" } }],
    ["flash", { text: "", color: "red" }, null, { command: "flash", args: null }],
    ["blackout", { value: "on" }, null, { command: "blackout", args: { value: true } }],
    ["auto_advance", { value: "toggle" }, null, { command: "autoadvance", args: { value: "toggle" } }],
    // The setting has no toggle of its own: the opposite of what the show holds.
    ["overtime", { value: "toggle" }, { overtime: true }, { setting: "overtime", args: { overtime: false } }],
    ["overtime", { value: "toggle" }, null, { setting: "overtime", args: { overtime: true } }],
    ["start", {}, null, { command: "start", args: null }],
  ];
  for (const [id, options, show, expected] of cases) {
    await t.test(`${id} ${JSON.stringify(options)}`, () => assert.deepEqual(requestOf(row(id), options, show), expected));
  }
  await t.test("a message past the show's length is cut by characters, not by UTF-16 units", () => {
    const { args } = requestOf(row("message"), { text: "🎤".repeat(MAX_MESSAGE_CHARS + 5), color: "red" });
    assert.equal([...args.text].length, MAX_MESSAGE_CHARS);
  });
  await t.test("an action that cannot make a command says why", () => {
    assert.throws(() => requestOf(row("select_id"), { id: "" }), /identifiant/);
    assert.throws(() => requestOf(row("message"), { text: "   " }), /vide/);
  });
});
