// A broker and headless rooms for the browser tests of the event network: a real mosquitto with an
// MQTT listener on 127.0.0.1 and a WebSocket listener (which binds every address: run.mjs puts the
// tests in a network of their own), and Chronels publishing their rooms on it.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { LOOPBACK } from './harness.mjs';

export async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, LOOPBACK, resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function waitFor(condition, timeout, what) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await condition()) {
      return;
    }
    await sleep(50);
  }
  throw new Error(`timed out: ${what}`);
}

export async function startBroker() {
  const folder = mkdtempSync(path.join(tmpdir(), 'chronel-broker-'));
  const port = await freePort();
  const webSocketPort = await freePort();
  const config = path.join(folder, 'mosquitto.conf');
  writeFileSync(config, `persistence false\nallow_anonymous true\nlog_dest stdout\n` +
    `listener ${port} ${LOOPBACK}\nlistener ${webSocketPort}\nprotocol websockets\n`);
  let child = null;
  const run = async () => {
    child = spawn('mosquitto', ['-c', config], { stdio: 'ignore' });
    await waitFor(() => spawnSync('mosquitto_pub', ['-h', LOOPBACK, '-p', String(port), '-t', 'probe', '-n'])
      .status === 0, 10000, 'the broker');
  };
  await run();
  return {
    port, webSocketPort, url: `mqtt://${LOOPBACK}:${port}`, ws: `ws://${LOOPBACK}:${webSocketPort}`,
    publish(topic, message) {
      const run = spawnSync('mosquitto_pub', ['-h', LOOPBACK, '-p', String(port), '-q', '1', '-t', topic, '-m', message]);
      if (run.status !== 0) {
        throw new Error(`mosquitto_pub: ${run.stderr}`);
      }
    },
    stop() {
      child.kill('SIGKILL');
    },
    // Killed and started again on the same ports, its retained messages gone.
    async restart() {
      const old = child;
      const ended = new Promise((resolve) => old.once('exit', resolve));
      old.kill('SIGKILL');
      await ended;
      await run();
    },
  };
}

export function programBinary() {
  const binary = process.env.CHRONEL_PROGRAM;
  if (!binary) {
    throw new Error('CHRONEL_PROGRAM must name the chronel program');
  }
  return binary;
}

// A headless Chronel publishing `room`, with HTTP control on; `http(method, path, body)` calls its
// API with its token.
export async function startRoom(broker, room) {
  const home = mkdtempSync(path.join(tmpdir(), 'chronel-room-'));
  const port = await freePort();
  const child = spawn(programBinary(), ['--headless', '--port', String(port), '--broker', broker.url, '--room', room,
    '--remote-http'], {
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'), QT_QPA_PLATFORM: 'offscreen' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stdout.on('data', (chunk) => { log += chunk; });
  child.stderr.on('data', (chunk) => { log += chunk; });
  await waitFor(() => log.includes('écrans sur'), 30000, `room ${room} serving: ${log}`);
  const token = readFileSync(path.join(home, '.config/Chronel/remote_token'), 'utf8').trim();
  return {
    room, port, token,
    log: () => log,
    async http(method, target, body) {
      const reply = await fetch(`http://${LOOPBACK}:${port}${target}`, {
        method, headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!reply.ok) {
        throw new Error(`${method} ${target}: ${reply.status} ${await reply.text()}`);
      }
      return reply.status === 204 ? null : reply.json();
    },
    kill(signal = 'SIGKILL') {
      child.kill(signal);
    },
  };
}
