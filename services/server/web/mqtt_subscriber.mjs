// A subscriber of an MQTT broker's WebSocket listener (MQTT 3.1.1, subprotocol "mqtt"): connects,
// keeps its subscriptions across reconnections, pings within the keep-alive and tries again two
// seconds after a lost link. It touches no DOM: what it has to say goes to the callbacks.
import { DISCONNECT, PACKET, PINGREQ, createPacketReader, encodeConnect, encodePuback, encodeSubscribe, encodeUnsubscribe, payloadText } from "./mqtt_packets.mjs";

export const KEEP_ALIVE_S = 30;
export const RETRY_MS = 2000;

// on.message(topic, text), on.status(text, connected). WebSocketType: the page's WebSocket.
export function createMqttSubscriber(url, on, WebSocketType = WebSocket) {
  const topics = new Set();
  let socket = null;
  let connected = false;
  let packetId = 0;
  let pingTimer = null;
  let retryTimer = null;
  let closed = false;

  const nextId = () => (packetId = (packetId % 65535) + 1);
  const send = (bytes) => {
    if (socket !== null && socket.readyState === 1) {
      socket.send(bytes);
    }
  };

  function lost() {
    connected = false;
    clearInterval(pingTimer);
    socket = null;
    on.status("Reconnexion au broker...", false);
    if (!closed) {
      clearTimeout(retryTimer);
      retryTimer = setTimeout(open, RETRY_MS);
    }
  }

  function open() {
    const clientId = "chronel-page-" + Math.random().toString(36).slice(2, 12);
    let ws;
    try {
      ws = new WebSocketType(url, "mqtt");
    } catch (error) {
      lost();
      return;
    }
    ws.binaryType = "arraybuffer";
    socket = ws;
    const reader = createPacketReader();
    ws.onopen = () => ws.send(encodeConnect({ clientId, keepAlive: KEEP_ALIVE_S }));
    ws.onmessage = (event) => {
      let packets;
      try {
        packets = reader.push(new Uint8Array(event.data));
      } catch (error) {
        ws.close();
        return;
      }
      for (const packet of packets) {
        if (packet.type === PACKET.connack) {
          if (packet.returnCode !== 0) {
            on.status("Broker: connexion refusée (" + packet.returnCode + ")", false);
            ws.close();
            return;
          }
          connected = true;
          on.status("Connecté au broker", true);
          if (topics.size > 0) {
            ws.send(encodeSubscribe(nextId(), [...topics].map((topic) => ({ topic, qos: 0 }))));
          }
          pingTimer = setInterval(() => send(PINGREQ), (KEEP_ALIVE_S * 1000) / 2);
        } else if (packet.type === PACKET.publish) {
          if (packet.qos === 1) {
            send(encodePuback(packet.packetId));
          }
          on.message(packet.topic, payloadText(packet));
        }
      }
    };
    ws.onclose = () => {
      if (socket === ws) {
        lost();
      }
    };
  }

  open();
  return {
    subscribe(topic) {
      topics.add(topic);
      if (connected) {
        send(encodeSubscribe(nextId(), [{ topic, qos: 0 }]));
      }
    },
    unsubscribe(topic) {
      topics.delete(topic);
      if (connected) {
        send(encodeUnsubscribe(nextId(), [topic]));
      }
    },
    close() {
      closed = true;
      clearTimeout(retryTimer);
      clearInterval(pingTimer);
      send(DISCONNECT);
      if (socket !== null) {
        const ws = socket;
        socket = null;
        ws.close();
      }
    },
  };
}
