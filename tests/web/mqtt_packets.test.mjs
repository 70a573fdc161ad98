import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import {
  DISCONNECT, PACKET, PINGREQ, createPacketReader, encodeConnect, encodePuback, encodeSubscribe, encodeUnsubscribe,
  payloadText,
} from '../../services/server/web/mqtt_packets.mjs';

// The bytes below are worked out by hand from the MQTT 3.1.1 standard's packet layouts.
const bytes = (...values) => Uint8Array.from(values);
const ascii = (text) => [...text].map((c) => c.charCodeAt(0));

describe('the packets a subscriber sends', () => {
  it('connects with protocol level 4, a clean session and the keep-alive', () => {
    assert.deepEqual(encodeConnect({ clientId: 'ab', keepAlive: 10 }),
      bytes(0x10, 14, 0, 4, ...ascii('MQTT'), 4, 0x02, 0, 10, 0, 2, ...ascii('ab')));
  });
  it('adds the user, then the password, with their flags', () => {
    assert.deepEqual(encodeConnect({ clientId: 'c', keepAlive: 300, user: 'u', password: 'pw' }),
      bytes(0x10, 20, 0, 4, ...ascii('MQTT'), 4, 0xc2, 1, 44, 0, 1, ...ascii('c'), 0, 1, ...ascii('u'), 0, 2,
        ...ascii('pw')));
  });
  it('subscribes and unsubscribes with the reserved flags 0010', () => {
    assert.deepEqual(encodeSubscribe(1, [{ topic: 'a/b', qos: 0 }, { topic: '+/c', qos: 1 }]),
      bytes(0x82, 14, 0, 1, 0, 3, ...ascii('a/b'), 0, 0, 3, ...ascii('+/c'), 1));
    assert.deepEqual(encodeUnsubscribe(258, ['a/b']), bytes(0xa2, 7, 1, 2, 0, 3, ...ascii('a/b')));
  });
  it('encodes UTF-8 topic lengths in bytes', () => {
    assert.deepEqual(encodeSubscribe(7, [{ topic: 'é', qos: 0 }]), bytes(0x82, 7, 0, 7, 0, 2, 0xc3, 0xa9, 0));
  });
  it('acknowledges, pings and leaves', () => {
    assert.deepEqual(encodePuback(0x1234), bytes(0x40, 2, 0x12, 0x34));
    assert.deepEqual(PINGREQ, bytes(0xc0, 0));
    assert.deepEqual(DISCONNECT, bytes(0xe0, 0));
  });
  it('writes long packets with a multi-byte remaining length', () => {
    const topic = 'x'.repeat(200);
    const packet = encodeSubscribe(1, [{ topic, qos: 0 }]);
    // 2 + 2 + 200 + 1 = 205 = 0x4d + 1 * 128
    assert.deepEqual([...packet.subarray(0, 3)], [0x82, 0xcd, 0x01]);
    assert.equal(packet.length, 3 + 205);
  });
});

describe('the packets a subscriber reads', () => {
  it('reads an accepted and a refused CONNACK', () => {
    const reader = createPacketReader();
    assert.deepEqual(reader.push(bytes(0x20, 2, 0, 0, 0x20, 2, 1, 5)), [
      { type: PACKET.connack, sessionPresent: false, returnCode: 0 },
      { type: PACKET.connack, sessionPresent: true, returnCode: 5 },
    ]);
  });
  it('reads PUBLISH at QoS 0 (retained) and QoS 1 (with its packet id)', () => {
    const reader = createPacketReader();
    const [zero, one] = reader.push(bytes(0x31, 7, 0, 3, ...ascii('a/b'), ...ascii('hi'),
      0x32, 9, 0, 3, ...ascii('a/b'), 0, 5, ...ascii('hi')));
    assert.equal(zero.type, PACKET.publish);
    assert.equal(zero.topic, 'a/b');
    assert.equal(zero.retain, true);
    assert.equal(zero.qos, 0);
    assert.equal(zero.packetId, null);
    assert.equal(payloadText(zero), 'hi');
    assert.equal(one.qos, 1);
    assert.equal(one.retain, false);
    assert.equal(one.packetId, 5);
    assert.equal(payloadText(one), 'hi');
  });
  it('reads SUBACK, UNSUBACK and PINGRESP', () => {
    assert.deepEqual(createPacketReader().push(bytes(0x90, 4, 0, 1, 0, 0x80, 0xb0, 2, 0, 2, 0xd0, 0)), [
      { type: PACKET.suback, packetId: 1, returnCodes: [0, 0x80] },
      { type: PACKET.unsuback, packetId: 2 },
      { type: PACKET.pingresp },
    ]);
  });
  it('puts together packets cut anywhere, a long remaining length included', () => {
    const payload = 'y'.repeat(16384);
    // 2 + 1 + 16384 = 16387 = 0x03 + 0 * 128 + 1 * 16384: three length bytes.
    const whole = bytes(0x30, 0x83, 0x80, 0x01, 0, 1, ...ascii('t'), ...ascii(payload), 0xd0, 0);
    for (const cut of [1, 2, 3, 4, 6, 100, whole.length - 1]) {
      const reader = createPacketReader();
      const first = reader.push(whole.subarray(0, cut));
      const rest = reader.push(whole.subarray(cut));
      const packets = [...first, ...rest];
      assert.equal(packets.length, 2, `cut at ${cut}`);
      assert.equal(payloadText(packets[0]).length, 16384);
      assert.equal(packets[1].type, PACKET.pingresp);
    }
  });
  it('refuses what no broker sends a subscriber', () => {
    assert.throws(() => createPacketReader().push(bytes(0x30, 0x80, 0x80, 0x80, 0x80, 0x01)), /four bytes/);
    assert.throws(() => createPacketReader().push(bytes(0x36, 3, 0, 1, 0x74)), /PUBLISH/); // QoS 3
    assert.throws(() => createPacketReader().push(bytes(0x32, 3, 0, 1, 0x74)), /PUBLISH/); // no packet id
    assert.throws(() => createPacketReader().push(bytes(0x10, 0)), /not one a subscriber gets/);
  });
});
