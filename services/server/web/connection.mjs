// The display's connection to the server: a WebSocket to /ws?view=lean that is given up when it
// hangs and tried again every two seconds once plain HTTP says the server is back. It touches no
// DOM: what it has to say goes to the callbacks.
export const CONNECT_TIMEOUT_MS = 10000;
export const RECONNECT_DELAY_MS = 2000;

// on.open(socket), on.message(event), on.close() and on.status(text, connected).
export function createConnection(location, on) {
  let socket = null;
  let connectTimer = null;
  let reconnectTimer = null;
  // The pending request that asks whether the server is back before a new socket, or null.
  let probe = null;
  let unloading = false;

  function clearConnectTimer() {
    clearTimeout(connectTimer);
    connectTimer = null;
  }

  function scheduleReconnect() {
    clearTimeout(reconnectTimer);
    reconnectTimer = setTimeout(reconnect, RECONNECT_DELAY_MS);
  }

  function connect() {
    reconnectTimer = null;
    if (unloading) {
      return;
    }
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    let ws;
    try {
      // The lean form: the whole view once, then only what changed.
      ws = new WebSocket(scheme + "//" + location.host + "/ws?view=lean");
    } catch (error) {
      console.warn("Chronel: connexion impossible:", error);
      scheduleReconnect();
      return;
    }
    socket = ws;
    connectTimer = setTimeout(() => {
      connectTimer = null;
      if (ws.readyState === WebSocket.CONNECTING) {
        ws.close();
      }
    }, CONNECT_TIMEOUT_MS);

    ws.onopen = () => {
      clearConnectTimer();
      on.status("Connecte", true);
      clearTimeout(reconnectTimer);
      reconnectTimer = null;
      on.open(ws);
    };
    ws.onerror = () => {
      if (socket !== ws) {
        return;
      }
      clearConnectTimer();
      on.status("Erreur", false);
    };
    ws.onclose = () => {
      // A socket given up on leaving the page reports nothing: a newer one may be in place.
      if (socket !== ws) {
        return;
      }
      clearConnectTimer();
      socket = null;
      on.close();
      if (unloading) {
        return;
      }
      on.status("Reconnexion...", false);
      scheduleReconnect();
    };
    ws.onmessage = on.message;
  }

  // After a lost or failed socket, plain HTTP first asks whether the server is back. A browser may
  // hold back a new WebSocket to an address whose last ones failed, longer after every failure (up
  // to a minute): sockets tried all through an outage would keep the display offline long after
  // the server returned. A refused request counts for nothing there.
  function reconnect() {
    reconnectTimer = null;
    if (unloading) {
      return;
    }
    const controller = new AbortController();
    probe = controller;
    const timeout = setTimeout(() => controller.abort(), CONNECT_TIMEOUT_MS);
    fetch("/api/status", { method: "HEAD", cache: "no-store", signal: controller.signal })
      .then(() => true, () => false)
      .then((reachable) => {
        clearTimeout(timeout);
        if (probe !== controller) {
          return; // the page was left meanwhile
        }
        probe = null;
        if (reachable) {
          connect();
          return;
        }
        // As a socket that fails: its error, then the wait before the next try.
        on.status("Erreur", false);
        on.status("Reconnexion...", false);
        scheduleReconnect();
      });
  }

  return {
    connect() {
      unloading = false;
      connect();
    },

    // The page is left (or goes into the back/forward cache): nothing runs or reconnects.
    leave() {
      unloading = true;
      clearConnectTimer();
      clearTimeout(reconnectTimer);
      reconnectTimer = null;
      if (probe !== null) {
        probe.abort();
        probe = null;
      }
      if (socket !== null) {
        const closing = socket;
        socket = null;
        closing.close();
      }
    },

    // False when there is no open socket to send on.
    send(type, data) {
      if (socket !== null && socket.readyState === WebSocket.OPEN) {
        socket.send(JSON.stringify({ type: type, data: data }));
        return true;
      }
      return false;
    },
  };
}
