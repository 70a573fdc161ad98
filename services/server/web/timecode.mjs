// Network timecode on a display: the server sends anchors (value, rate, instant) and the page runs
// the value on by itself between them. Pure: the instant is passed in.
import { isObject, pad2 } from "./values.mjs";

export const NO_TIMECODE = "--:--:--:--";
// An anchor comes at least once a second while its source runs; past this the source is taken as
// stopped and its last value is shown as it is.
export const TIMECODE_HORIZON_MS = 1500;

// Frames a second of a rate's name: "29.97" is 30000/1001; an unreadable name is 0.
export function framesPerSecond(name) {
  if (typeof name !== "string") {
    return 0;
  }
  if (name === "29.97") {
    return 30000 / 1001;
  }
  const rate = parseFloat(name);
  return Number.isFinite(rate) ? rate : 0;
}

// The frame count an "HH:MM:SS:FF" label (":", ";" or "." between parts, up to six digits each)
// stands for at the rate's nominal frames a second; null for anything else.
export function labelFrames(label, fps) {
  if (typeof label !== "string") {
    return null;
  }
  const match = /^(\d{1,6})[:;.](\d{1,6})[:;.](\d{1,6})[:;.](\d{1,6})$/.exec(label);
  if (match === null) {
    return null;
  }
  const [hours, minutes, seconds, frames] = match.slice(1).map(Number);
  return ((hours * 60 + minutes) * 60 + seconds) * Math.round(fps) + frames;
}

// The label of a frame count, wrapped at 24 hours; ";" before the frames for drop frame.
export function framesLabel(frames, nominal, drop) {
  const perHour = 3600 * nominal;
  const inDay = frames % (24 * perHour);
  return pad2(Math.floor(inDay / perHour)) + ":" + pad2(Math.floor(inDay / (60 * nominal)) % 60) + ":" +
    pad2(Math.floor(inDay / nominal) % 60) + (drop ? ";" : ":") + pad2(inDay % nominal);
}

// A running source's timecode at `now`, moved on from its anchor by the time since, up to the
// horizon; a stopped source's value as it is.
export function timecodeNow(timecode, now) {
  if (!isObject(timecode) || typeof timecode.tc !== "string" || timecode.tc === "") {
    return NO_TIMECODE;
  }
  const rate = framesPerSecond(timecode.fps);
  const nominal = Math.round(rate);
  const frames = labelFrames(timecode.tc, rate);
  if (timecode.stopped === true || frames === null || !(nominal > 0) || typeof timecode.timestamp !== "number") {
    return timecode.tc;
  }
  const elapsed = Math.max(0, now - timecode.timestamp);
  if (elapsed >= TIMECODE_HORIZON_MS) {
    return timecode.tc;
  }
  return framesLabel(frames + Math.floor((elapsed * rate) / 1000), nominal, timecode.drop === true);
}

// Whether the shown timecode moves by itself at `now`, so each frame must draw it.
export function timecodeMoves(timecode, now) {
  return isObject(timecode) && timecode.stopped !== true && typeof timecode.timestamp === "number" &&
    now - timecode.timestamp < TIMECODE_HORIZON_MS;
}
