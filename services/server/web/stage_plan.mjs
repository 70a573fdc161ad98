// The running order as the backstage page lists it: each row's planned start (the plan plus the
// durations before it) and projected start (now, what remains of the current timer, and the
// durations between), and where the row stands. Pure: the instant and the show's offset from UTC
// are passed in.
import { showTimeText } from "./countdown.mjs";
import { parseTimeOfDay, timeOfDayText } from "./schedule.mjs";
import { isObject, numberOr, pad2 } from "./values.mjs";

const DAY_MINUTES = 24 * 60;

// "HH:MM" of minutes after midnight, past midnight wrapping to the next day.
function minutesText(minutes) {
  const inDay = ((Math.floor(minutes) % DAY_MINUTES) + DAY_MINUTES) % DAY_MINUTES;
  return pad2(Math.floor(inDay / 60)) + ":" + pad2(inDay % 60);
}

// timers: the show's running order (id, title, speaker, duration_ms); plannedStart: "HH:MM" or
// null; remaining: what is left of the current timer at now.
// Rows: { id, title, speaker, duration, planned, projected, stands } where stands is "done",
// "current" or "later"; planned and projected are "" when there is nothing to say.
export function stageRows(timers, currentId, plannedStart, remaining, now, utcOffsetMs) {
  const list = Array.isArray(timers) ? timers.filter(isObject) : [];
  const planned = parseTimeOfDay(plannedStart);
  const currentIndex = list.findIndex((timer) => timer.id === currentId);
  let before = 0;
  let ahead = Math.max(0, numberOr(remaining, 0));
  return list.map((timer, index) => {
    const duration = Math.max(0, numberOr(timer.duration_ms, 0));
    const row = {
      id: typeof timer.id === "string" ? timer.id : "",
      title: typeof timer.title === "string" ? timer.title : "",
      speaker: typeof timer.speaker === "string" ? timer.speaker : "",
      duration: showTimeText(duration),
      planned: planned === null ? "" : minutesText(planned + before / 60000),
      projected: "",
      stands: currentIndex < 0 || index > currentIndex ? "later" : index === currentIndex ? "current" : "done",
    };
    if (currentIndex >= 0 && index > currentIndex) {
      row.projected = timeOfDayText(now + ahead, utcOffsetMs, false);
      ahead += duration;
    }
    before += duration;
    return row;
  });
}
