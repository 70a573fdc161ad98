// The display page in Firefox ESR and WebKitGTK (Debian's firefox-esr and gir1.2-webkit2-4.1,
// under xvfb-run for WebKitGTK), run by hand after a build:
//   node tests/viewer/other_browsers.mjs <build>/tests/viewer/viewer_test_server [firefox|webkit]...
// For each browser: a running timer counts down on the page; the server stops, the page says it
// reconnects, the show moves on meanwhile, and once the server is back the page shows the new
// timer and counts again. Firefox is read over its Marionette protocol, WebKitGTK by a small
// Python program that prints what the page shows.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { sleep, startServer, timer } from './harness.mjs';

process.env.VIEWER_TEST_SERVER = process.argv[2] ?? process.env.VIEWER_TEST_SERVER;
const wanted = process.argv.slice(3).length > 0 ? process.argv.slice(3) : ['firefox', 'webkit'];
const READ = `return {digits: document.getElementById('timer-display').textContent,
  title: document.getElementById('timer-title').textContent,
  status: document.getElementById('status-text').textContent};`;

function freePort() {
  return new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Firefox over Marionette: length-prefixed JSON commands [0, id, name, parameters].
async function firefox(url) {
  const profile = mkdtempSync(path.join(tmpdir(), 'chronel-firefox-'));
  const port = await freePort();
  // Nothing but the loopback address: every other request goes to a proxy that is not there.
  const prefs = { 'marionette.port': port, 'network.proxy.type': 1, 'network.proxy.http': '127.0.0.1',
    'network.proxy.http_port': 9, 'network.proxy.ssl': '127.0.0.1', 'network.proxy.ssl_port': 9,
    'network.proxy.no_proxies_on': '127.0.0.1', 'network.proxy.allow_hijacking_localhost': false,
    'app.update.disabledForTesting': true, 'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.enabled': false, 'browser.shell.checkDefaultBrowser': false };
  writeFileSync(path.join(profile, 'user.js'),
    Object.entries(prefs).map(([key, value]) => `user_pref(${JSON.stringify(key)}, ${JSON.stringify(value)});\n`).join(''));
  const child = spawn('firefox-esr', ['--headless', '--marionette', '--no-remote', '--profile', profile],
    { stdio: 'ignore' });
  let socket;
  for (let tries = 0; !socket && tries < 100; tries += 1) {
    await sleep(200);
    socket = await new Promise((resolve) => {
      const attempt = connect(port, '127.0.0.1', () => resolve(attempt)).on('error', () => resolve(null));
    });
  }
  let buffer = '';
  const waiting = [];
  socket.on('data', (data) => {
    buffer += data.toString('utf8');
    for (;;) {
      const colon = buffer.indexOf(':');
      const length = Number(buffer.slice(0, colon));
      if (colon < 0 || Buffer.byteLength(buffer.slice(colon + 1)) < length) {
        return;
      }
      const body = Buffer.from(buffer.slice(colon + 1)).subarray(0, length).toString('utf8');
      buffer = buffer.slice(colon + 1 + body.length);
      waiting.shift()?.(JSON.parse(body));
    }
  });
  let id = 0;
  const command = (name, parameters) => new Promise((resolve, reject) => {
    waiting.push((message) => (message[2] ? reject(new Error(JSON.stringify(message[2]))) : resolve(message[3])));
    const text = JSON.stringify([0, ++id, name, parameters]);
    socket.write(`${Buffer.byteLength(text)}:${text}`);
  });
  await new Promise((resolve) => waiting.push(resolve)); // the greeting
  await command('WebDriver:NewSession', { capabilities: {} });
  await command('WebDriver:Navigate', { url });
  return {
    read: async () => (await command('WebDriver:ExecuteScript', { script: READ, args: [] })).value,
    close: async () => {
      socket.destroy();
      child.kill();
      await new Promise((resolve) => child.on('exit', resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// WebKitGTK: the last line webkit_page.py printed.
async function webkit(url) {
  const child = spawn('xvfb-run', ['-a', '/usr/bin/python3', new URL('./webkit_page.py', import.meta.url).pathname, url],
    { stdio: ['ignore', 'pipe', 'ignore'], detached: true });
  let last = null;
  createInterface({ input: child.stdout }).on('line', (line) => {
    last = JSON.parse(line);
  });
  return {
    read: async () => last ?? {},
    close: async () => {
      process.kill(-child.pid);
      await new Promise((resolve) => child.on('exit', resolve));
    },
  };
}

async function until(browser, label, condition, timeoutMs = 15_000) {
  const start = Date.now();
  let shown;
  while (Date.now() - start < timeoutMs) {
    shown = await browser.read().catch(() => ({}));
    if (condition(shown)) {
      return shown;
    }
    await sleep(250);
  }
  throw new Error(`${label}: the page shows ${JSON.stringify(shown)}`);
}

let failed = false;
for (const name of wanted) {
  const server = await startServer();
  await server.engine('replaceAllTimers', {
    timers: [timer({ id: 'keynote', title: 'Keynote', duration_ms: 600_000 }),
      timer({ id: 'panel', title: 'Table ronde', duration_ms: 180_000 })],
  });
  await server.engine('start');
  const browser = await (name === 'firefox' ? firefox : webkit)(server.url());
  try {
    const first = await until(browser, 'connected', (shown) => shown.status === 'Connecte' && /^09:\d\d$/.test(shown.digits));
    await until(browser, 'counting', (shown) => /^09:\d\d$/.test(shown.digits) && shown.digits !== first.digits);
    await server.stop();
    await until(browser, 'reconnecting', (shown) => shown.status === 'Reconnexion...');
    await server.engine('selectTimer', { id: 'panel' });
    await server.engine('start');
    await server.start();
    const back = await until(browser, 'back', (shown) => shown.status === 'Connecte' && shown.title === 'Table ronde' &&
      /^0[23]:\d\d$/.test(shown.digits));
    await until(browser, 'counting again', (shown) => /^0[23]:\d\d$/.test(shown.digits) && shown.digits !== back.digits);
    console.log(`${name}: ok (counted from ${first.digits}, reconnected on "${back.title}" at ${back.digits})`);
  } catch (error) {
    failed = true;
    console.log(`${name}: FAILED, ${error.message}`);
  } finally {
    await browser.close();
    await server.quit();
  }
}
process.exitCode = failed ? 1 : 0;
