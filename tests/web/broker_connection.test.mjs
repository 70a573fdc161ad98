import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { brokerAddress, createBrokerConnection } from '../../services/server/web/broker_connection.mjs';
import { PACKET } from '../../services/server/web/mqtt_packets.mjs';

describe("the display page's broker address", () => {
  it('names the broker, the room and its topics', () => {
    assert.deepEqual(brokerAddress('?broker=wss://b.example:8884/mqtt&room=salle-a'), {
      broker: 'wss://b.example:8884/mqtt', room: 'salle-a',
      state: 'chronel/v1/rooms/salle-a/state', changes: 'chronel/v1/rooms/salle-a/changes',
    });
    assert.equal(brokerAddress('?broker=ws://b:9001&room=a&prefix=venue/x').state, 'venue/x/rooms/a/state');
  });
  it('is none without a WebSocket broker and a room that is one topic level', () => {
    for (const search of ['', '?room=a', '?broker=ws://b:9001', '?broker=mqtt://b&room=a',
      '?broker=ws://b:9001&room=a/%23', '?broker=ws://b:9001&room=%2B', '?broker=ws://b:9001&room=Salle']) {
      assert.equal(brokerAddress(search), null, search);
    }
  });
});

// A broker's WebSocket as the page sees it: the types of the packets the page sends are kept, and
// the test plays the broker's part.
class FakeSocket {
  static last = null;
  constructor(url, protocol) {
    this.url = url;
    this.protocol = protocol;
    this.readyState = 0;
    this.sent = [];
    FakeSocket.last = this;
  }
  send(bytes) { this.sent.push(bytes[0] >> 4); }
  close() { this.readyState = 3; }
  open() { this.readyState = 1; this.onopen(); }
  receive(...bytes) { this.onmessage({ data: Uint8Array.from(bytes).buffer }); }
  publish(topic, text) {
    const body = [0, topic.length, ...Buffer.from(topic), ...Buffer.from(text)];
    this.receive(0x30, body.length, ...body);
  }
}

describe("the display page's connection through a broker", () => {
  it('takes the retained state, then the changes after it, and asks for the state again after a gap', () => {
    const address = brokerAddress('?broker=ws://b:9001&room=a');
    const events = [];
    const connection = createBrokerConnection(address, {
      open: () => events.push('open'), close: () => events.push('close'),
      message: (event) => events.push(JSON.parse(event.data).seq), status: () => {},
    }, FakeSocket);
    connection.connect();
    const socket = FakeSocket.last;
    assert.equal(socket.protocol, 'mqtt');
    assert.equal(connection.send('hello', {}), false);
    socket.open();
    socket.receive(0x20, 2, 0, 0);
    assert.deepEqual(events, ['open']);
    assert.deepEqual(socket.sent, [PACKET.connect, PACKET.subscribe, PACKET.subscribe]);
    // A change before the state is of no use; the state, then what follows it, is.
    socket.publish(address.changes, '{"type":"changes","seq":4,"data":{}}');
    socket.publish(address.state, '{"type":"state","seq":4,"data":{}}');
    socket.publish(address.state, '{"type":"state","seq":5,"data":{}}');
    socket.publish(address.changes, '{"type":"changes","seq":5,"data":{}}');
    assert.deepEqual(events, ['open', 4, 5]);
    // Once held, the state's topic is left: the changes are enough.
    assert.equal(socket.sent.at(-1), PACKET.unsubscribe);
    assert.equal(connection.silentMs(), 0);
    // The page saw a gap: the state once more.
    assert.equal(connection.send('resync', {}), true);
    assert.equal(socket.sent.at(-1), PACKET.subscribe);
    socket.publish(address.state, '{"type":"state","seq":9,"data":{}}');
    assert.deepEqual(events, ['open', 4, 5, 9]);
    socket.onclose();
    assert.deepEqual(events.at(-1), 'close');
    assert.ok(connection.silentMs() >= 0);
    connection.leave();
  });
});
