// The buttons' values at chosen instants of a view, where the show itself is hard to bring: a
// stopped clock, the show's own time zone, a timer paused past zero, no running order yet.
import assert from "node:assert/strict";
import { test } from "node:test";
import { msUntilNextChange, showValues } from "../src/show_values.js";

const T0 = Date.UTC(2027, 0, 2, 13, 0, 0);
const timer = { id: "a", title: "Keynote", speaker: "Marie Curie", duration_ms: 600000, warn_yellow_ms: 120000,
  warn_red_ms: 30000 };
const next = { id: "b", title: "Questions", speaker: "", duration_ms: 300000 };

function view(changes = {}) {
  return { utc_now: T0, current_id: "a", current: timer, next, overtime: false, auto_advance: false, blackout: false,
    transport: { running: false, started_at: null, remaining_ms: 600000 }, message: { text: "", color: "green",
      visible: false }, planned_start: null, total_ms: 900000, after_ms: 300000, utc_offset_ms: 3600000, ...changes };
}

test("what the buttons show at an instant", async (t) => {
  const running = (remaining, extra = {}) => view({ transport: { running: true, started_at: T0, remaining_ms: remaining,
    ...extra }, ...extra.view });
  const cases = [
    ["nothing received yet: the time of day only, on the device's clock", null, null, T0,
      { time_of_day: "13:00:00", time_left: "", current_title: "", timer_count: "", playback: "", phase: "" }],
    ["at its start, stopped, in the show's time zone", view(), [timer, next], T0,
      { time_left: "10:00", time_left_hms: "00:10:00", playback: "stopped", phase: "normal", time_of_day: "14:00:00",
        current_position: 1, next_position: 2, timer_count: 2, projected_end: "14:15", planned_end: "" }],
    ["running, the running order not known yet", running(600000), null, T0 + 481500,
      { time_left: "01:58", time_left_s: 118, elapsed: "08:01", phase: "warning", current_position: "", next_position: "",
        next_title: "Questions" }],
    ["paused part way", view({ transport: { running: false, started_at: null, remaining_ms: 20000 } }), [timer], T0,
      { playback: "paused", phase: "danger", time_left: "00:20" }],
    ["at zero, overtime not counted", running(1000), [timer], T0 + 5000,
      { time_left: "00:00", time_left_signed_s: 0, phase: "danger", elapsed: "10:00" }],
    ["in overtime", running(1000, { view: { overtime: true } }), [timer], T0 + 63500,
      { time_left: "+01:02", time_left_hms: "-00:01:02", time_left_s: 0, time_left_signed_s: -62, phase: "overtime",
        elapsed: "11:02", elapsed_s: 662 }],
    ["paused in overtime", view({ overtime: true, transport: { running: false, started_at: null, remaining_ms: 0,
      overtime_ms: 4000 } }), [timer], T0, { playback: "paused", time_left: "+00:04", time_left_signed_s: -4 }],
    ["late against the plan", view({ planned_start: "13:50" }), [timer, next], T0,
      { projected_end: "14:15", planned_end: "14:05", plan: "En retard de 10:00", late_s: 600 }],
    ["early against the plan", view({ planned_start: "14:01" }), [timer, next], T0,
      { planned_end: "14:16", plan: "En avance de 1:00", late_s: -60 }],
    ["a message shown", view({ message: { text: "Fin", color: "red", visible: true } }), [timer], T0,
      { message_text: "Fin", message_color: "red", message_visible: "true" }],
  ];
  for (const [name, given, timers, now, expected] of cases) {
    await t.test(name, () => {
      const { values, facts } = showValues(given, timers, now);
      const shown = Object.fromEntries(Object.keys(expected).map((id) => [id, id in values ? values[id] : facts[id]]));
      assert.deepEqual(shown, expected);
    });
  }
});

test("the next change: the countdown's flip or the clock's next second, whichever is first", async (t) => {
  const running = view({ transport: { running: true, started_at: T0, remaining_ms: 600000 } });
  const cases = [
    ["nothing received", null, T0 + 250, 750],
    ["stopped: the clock's second", view(), T0 + 250, 750],
    ["running, the flip first", { ...running, transport: { ...running.transport, remaining_ms: 600300 } }, T0 + 100, 200],
    ["running, the second first", { ...running, transport: { ...running.transport, remaining_ms: 601500 } }, T0 + 700, 300],
  ];
  for (const [name, given, now, expected] of cases) {
    await t.test(name, () => assert.equal(msUntilNextChange(given, now), expected));
  }
});
