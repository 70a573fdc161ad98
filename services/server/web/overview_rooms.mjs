// The overview of every room publishing under a prefix: what each room's retained state and
// presence say, as one row a room, counted at `now` between messages. Pure: topics and texts in,
// rows out.
import { countdownView, findTimer, remainingMs, showTimeText } from "./countdown.mjs";
import { nextUp } from "./next_up.mjs";
import { parseMessage } from "./protocol.mjs";
import { scheduleView, showUtcOffsetOf } from "./schedule.mjs";
import { isObject } from "./values.mjs";

export class RoomBoard {
  constructor(prefix) {
    this.base = prefix + "/rooms/";
    this.rooms = new Map();
  }

  // The room's record, made on its first message.
  room(name) {
    let room = this.rooms.get(name);
    if (room === undefined) {
      room = { name, view: null, online: null, since: null };
      this.rooms.set(name, room);
    }
    return room;
  }

  // A message of the broker; true when a room changed.
  take(topic, text, now) {
    if (!topic.startsWith(this.base)) {
      return false;
    }
    const levels = topic.slice(this.base.length).split("/");
    if (levels.length !== 2 || levels[0] === "") {
      return false;
    }
    const [name, leaf] = levels;
    if (leaf === "presence") {
      // An empty retained message clears a room from the broker.
      if (text === "") {
        return this.rooms.delete(name);
      }
      const room = this.room(name);
      const online = text === "online";
      if (room.online !== online) {
        room.online = online;
        room.since = now;
      }
      return true;
    }
    if (leaf === "state") {
      const message = parseMessage(text);
      if (message === null || message.type !== "state" || !isObject(message.data)) {
        return false;
      }
      const room = this.room(name);
      room.view = message.data;
      if (room.online === null) {
        room.online = true;
        room.since = now;
      }
      return true;
    }
    return false;
  }

  // One row a room, in the order of their names.
  rows(now) {
    return [...this.rooms.values()]
      .sort((a, b) => a.name.localeCompare(b.name))
      .map((room) => roomRow(room, now));
  }
}

const deviceOffsetOf = (instant) => -new Date(instant).getTimezoneOffset() * 60000;

export function roomRow(room, now) {
  const row = {
    room: room.name, title: "", speaker: "", digits: "--:--", colour: "normal", next: "", plan: "",
    planClass: "", online: room.online === true,
    status: room.online === false ? "Hors ligne depuis " + showTimeText(now - room.since) : "En ligne",
  };
  const view = room.view;
  if (view === null) {
    return row;
  }
  const timer = findTimer(view);
  if (timer !== null) {
    row.title = typeof timer.title === "string" ? timer.title : "";
    row.speaker = typeof timer.speaker === "string" ? timer.speaker : "";
  }
  const countdown = countdownView(view, timer, now);
  row.digits = countdown.digits;
  row.colour = countdown.digitsColour ?? "normal";
  const up = nextUp(view);
  row.next = up === null ? "" : up.title;
  const figures = scheduleView(view, timer !== null, timer !== null ? remainingMs(view, now) : 0, now,
    showUtcOffsetOf(view, deviceOffsetOf));
  row.plan = figures.plan;
  row.planClass = figures.planClass;
  return row;
}
