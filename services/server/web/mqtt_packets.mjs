// MQTT 3.1.1 packets for a subscriber that only reads: CONNECT, SUBSCRIBE, UNSUBSCRIBE, PUBACK,
// PINGREQ and DISCONNECT out; CONNACK, SUBACK, UNSUBACK, PUBLISH and PINGRESP in. Pure: bytes in,
// bytes out, no socket.

export const PACKET = Object.freeze({
  connect: 1,
  connack: 2,
  publish: 3,
  puback: 4,
  subscribe: 8,
  suback: 9,
  unsubscribe: 10,
  unsuback: 11,
  pingreq: 12,
  pingresp: 13,
  disconnect: 14,
});

// The largest remaining length the standard allows (four length bytes).
export const MAX_REMAINING_LENGTH = 268435455;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function remainingLength(length) {
  const bytes = [];
  do {
    let digit = length % 128;
    length = Math.floor(length / 128);
    if (length > 0) {
      digit |= 0x80;
    }
    bytes.push(digit);
  } while (length > 0);
  return bytes;
}

function text(value) {
  const bytes = encoder.encode(value);
  return [bytes.length >> 8, bytes.length & 0xff, ...bytes];
}

function packet(first, body) {
  return Uint8Array.from([first, ...remainingLength(body.length), ...body]);
}

// keepAlive in seconds; a clean session, no will; user and password when given.
export function encodeConnect({ clientId, keepAlive = 30, user = "", password = "" }) {
  let flags = 0x02;
  const payload = [...text(clientId)];
  if (user) {
    flags |= 0x80;
    payload.push(...text(user));
    if (password) {
      flags |= 0x40;
      payload.push(...text(password));
    }
  }
  return packet(0x10, [...text("MQTT"), 4, flags, keepAlive >> 8, keepAlive & 0xff, ...payload]);
}

// filters: [{ topic, qos }].
export function encodeSubscribe(packetId, filters) {
  const body = [packetId >> 8, packetId & 0xff];
  for (const { topic, qos = 0 } of filters) {
    body.push(...text(topic), qos);
  }
  return packet(0x82, body);
}

export function encodeUnsubscribe(packetId, topics) {
  const body = [packetId >> 8, packetId & 0xff];
  for (const topic of topics) {
    body.push(...text(topic));
  }
  return packet(0xa2, body);
}

export function encodePuback(packetId) {
  return Uint8Array.from([0x40, 0x02, packetId >> 8, packetId & 0xff]);
}

export const PINGREQ = Uint8Array.from([0xc0, 0x00]);
export const DISCONNECT = Uint8Array.from([0xe0, 0x00]);

function decodeBody(type, flags, body) {
  const u16 = (at) => (body[at] << 8) | body[at + 1];
  switch (type) {
    case PACKET.connack:
      if (body.length !== 2) {
        throw new Error("CONNACK: two bytes expected");
      }
      return { type, sessionPresent: (body[0] & 1) === 1, returnCode: body[1] };
    case PACKET.publish: {
      const qos = (flags >> 1) & 3;
      if (qos === 3 || body.length < 2) {
        throw new Error("PUBLISH: malformed");
      }
      const topicLength = u16(0);
      let at = 2 + topicLength;
      const idLength = qos > 0 ? 2 : 0;
      if (at + idLength > body.length) {
        throw new Error("PUBLISH: malformed");
      }
      const topic = decoder.decode(body.subarray(2, at));
      const packetId = qos > 0 ? u16(at) : null;
      at += idLength;
      return { type, topic, qos, retain: (flags & 1) === 1, dup: (flags & 8) === 8, packetId, payload: body.slice(at) };
    }
    case PACKET.suback:
      return { type, packetId: u16(0), returnCodes: Array.from(body.subarray(2)) };
    case PACKET.unsuback:
    case PACKET.puback:
      return { type, packetId: u16(0) };
    case PACKET.pingresp:
      return { type };
    default:
      throw new Error(`packet type ${type} is not one a subscriber gets`);
  }
}

// Reads packets from a stream of bytes, however it is cut: push(bytes) gives the packets it
// completed, in order. A malformed packet throws: the connection is then to be closed.
export function createPacketReader() {
  let buffer = new Uint8Array(0);
  return {
    push(bytes) {
      const joined = new Uint8Array(buffer.length + bytes.length);
      joined.set(buffer);
      joined.set(bytes, buffer.length);
      buffer = joined;
      const packets = [];
      for (;;) {
        if (buffer.length < 2) {
          break;
        }
        let length = 0;
        let multiplier = 1;
        let at = 1;
        let complete = false;
        while (at < buffer.length && at <= 4) {
          const digit = buffer[at++];
          length += (digit & 0x7f) * multiplier;
          multiplier *= 128;
          if ((digit & 0x80) === 0) {
            complete = true;
            break;
          }
        }
        if (!complete) {
          if (at > 4) {
            throw new Error("remaining length longer than four bytes");
          }
          break;
        }
        if (buffer.length < at + length) {
          break;
        }
        const first = buffer[0];
        packets.push(decodeBody(first >> 4, first & 0x0f, buffer.subarray(at, at + length)));
        buffer = buffer.slice(at + length);
      }
      return packets;
    },
  };
}

export function payloadText(message) {
  return decoder.decode(message.payload);
}
