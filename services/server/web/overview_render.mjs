// The overview's DOM: one tile a room, each text written only when it changed.
export function createOverviewRender(document) {
  const rooms = document.getElementById("rooms");
  const empty = document.getElementById("empty");
  const status = document.getElementById("status");
  const tiles = new Map();

  function set(element, property, value) {
    if (element[property] !== value) {
      element[property] = value;
    }
  }

  function tileFor(name) {
    let tile = tiles.get(name);
    if (tile !== undefined) {
      return tile;
    }
    const root = document.createElement("section");
    root.className = "room";
    root.dataset.room = name;
    root.setAttribute("aria-label", name);
    const part = (className) => {
      const element = document.createElement("div");
      element.className = className;
      root.appendChild(element);
      return element;
    };
    tile = { root, name: part("name"), title: part("title"), speaker: part("speaker"), digits: part("digits"), next: part("next"),
      plan: part("plan"), presence: part("presence") };
    tile.name.textContent = name;
    tiles.set(name, tile);
    return tile;
  }

  return {
    status(text, connected) {
      set(status, "textContent", text);
      set(status, "className", connected ? "connected" : "");
    },
    rows(rows) {
      const seen = new Set();
      let previous = null;
      for (const row of rows) {
        const tile = tileFor(row.room);
        seen.add(row.room);
        set(tile.root, "className", row.online ? "room" : "room offline");
        set(tile.title, "textContent", row.title);
        set(tile.speaker, "textContent", row.speaker);
        set(tile.digits, "textContent", row.digits);
        set(tile.digits, "className", "digits " + row.colour);
        set(tile.next, "textContent", row.next === "" ? "" : "Ensuite : " + row.next);
        set(tile.plan, "textContent", row.plan);
        set(tile.plan, "className", "plan " + row.planClass);
        set(tile.presence, "textContent", row.status);
        // In the rows' order.
        const expected = previous === null ? rooms.firstChild : previous.nextSibling;
        if (expected !== tile.root) {
          rooms.insertBefore(tile.root, expected);
        }
        previous = tile.root;
      }
      for (const [name, tile] of tiles) {
        if (!seen.has(name)) {
          tile.root.remove();
          tiles.delete(name);
        }
      }
      set(empty, "hidden", rows.length > 0);
    },
  };
}
