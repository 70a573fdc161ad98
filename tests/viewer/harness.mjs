// Shared by the browser tests and the viewer benchmark: the viewer test server as a child process
// steered by JSON lines, and Debian's chromium driven by playwright-core. Everything stays on
// 127.0.0.1.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';

export const LOOPBACK = '127.0.0.1';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  // Nothing but the loopback address resolves, whatever a page asks for.
  `--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE ${LOOPBACK}`,
];

export function serverBinary() {
  const binary = process.env.VIEWER_TEST_SERVER;
  if (!binary) {
    throw new Error('VIEWER_TEST_SERVER must name the viewer_test_server program');
  }
  return binary;
}

const LOGO_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="360" height="120" viewBox="0 0 360 120">
<rect x="4" y="4" width="112" height="112" rx="26" fill="#4CAF50"/>
<circle cx="60" cy="64" r="34" fill="none" stroke="#fff" stroke-width="9"/>
<path d="M60 64 L60 42 M60 64 L76 74" stroke="#fff" stroke-width="9" stroke-linecap="round"/>
<rect x="44" y="14" width="32" height="10" rx="4" fill="#fff"/>
<text x="134" y="80" font-family="DejaVu Sans, sans-serif" font-size="52" font-weight="bold" fill="#fff">Chronel</text>
</svg>`;

const STAGE_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="900" viewBox="0 0 1600 900">
<defs><radialGradient id="g" cx="50%" cy="35%" r="75%">
<stop offset="0" stop-color="#1d2433"/><stop offset="1" stop-color="#05070b"/></radialGradient></defs>
<rect width="1600" height="900" fill="url(#g)"/>
</svg>`;

// The images a show would have hosted, under the server's hosted images folder.
export const HOSTED = { logo: '/hosted_images/logo.svg', background: '/hosted_images/stage.svg' };

// The show's time zone in the tests: the server's (TZ), set apart from the browser's when a test
// says so.
export const SERVER_TIME_ZONE = 'Europe/Paris';

// The viewer server on a free port, in a home of its own.
export async function startServer() {
  const home = mkdtempSync(path.join(tmpdir(), 'chronel-viewer-home-'));
  const images = path.join(home, '.local/share/Chronel/Chronel/hosted_images');
  mkdirSync(images, { recursive: true });
  writeFileSync(path.join(images, 'logo.svg'), LOGO_SVG);
  writeFileSync(path.join(images, 'stage.svg'), STAGE_SVG);

  const child = spawn(serverBinary(), [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'),
      QT_QPA_PLATFORM: 'offscreen',
      TZ: SERVER_TIME_ZONE,
    },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const log = [];
  createInterface({ input: child.stderr }).on('line', (line) => log.push(line));
  const waiting = [];
  let ready;
  const readyLine = new Promise((resolve, reject) => {
    ready = { resolve, reject };
  });
  child.on('exit', (code) => {
    ready.reject(new Error(`viewer_test_server ended (${code}) before listening:\n${log.join('\n')}`));
    for (const pending of waiting.splice(0)) {
      pending.reject(new Error(`viewer_test_server ended (${code})`));
    }
  });
  createInterface({ input: child.stdout }).on('line', (text) => {
    const line = JSON.parse(text);
    if (line.event === 'ready') {
      ready.resolve(line);
    } else {
      waiting.shift()?.resolve(line);
    }
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const { port } = await readyLine;

  async function command(line) {
    const reply = new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    child.stdin.write(JSON.stringify(line) + '\n');
    const answer = await reply;
    if (!answer.ok) {
      throw new Error(`${JSON.stringify(line)} failed: ${answer.error}`);
    }
    return answer;
  }

  return {
    port,
    log,
    url: (query = '') => `http://${LOOPBACK}:${port}/viewer${query}`,
    command,
    engine: (op, args = {}) => command({ cmd: 'engine', op, ...args }),
    seed: (state, clockOffsetMs = 0) => command({ cmd: 'seed', state, clock_offset_ms: clockOffsetMs }),
    broadcast: (count, everyMs) => command({ cmd: 'broadcast', count, every_ms: everyMs }),
    stop: () => command({ cmd: 'stop' }),
    // The whole program stalls (SIGSTOP) for `ms`, then runs on: what a machine that froze does.
    async stall(ms) {
      child.kill('SIGSTOP');
      try {
        await sleep(ms);
      } finally {
        child.kill('SIGCONT');
      }
    },
    start: () => command({ cmd: 'start' }),
    // The ids the displays introduced themselves with, sorted.
    clients: async () =>
      (await command({ cmd: 'displays' })).displays
        .map((display) => display.client_id)
        .filter((id) => id !== '')
        .sort(),
    // Ends the server and resolves to its exit status: 0 unless it failed, leaked or crashed.
    async quit() {
      child.stdin.end(JSON.stringify({ cmd: 'quit' }) + '\n');
      const status = await exited;
      rmSync(home, { recursive: true, force: true });
      return status;
    },
  };
}

// Debian's chromium, headless, in a fresh profile. Returns the browser context.
export async function launchBrowser(options = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'chronel-viewer-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, ...(options.args ?? [])],
    env: { ...process.env, HOME: profile },
    locale: 'fr-FR',
    timezoneId: options.timezoneId ?? 'Europe/Paris',
    viewport: options.viewport ?? { width: 1280, height: 720 },
    deviceScaleFactor: options.deviceScaleFactor ?? 1,
  });
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// Playwright's clock on the page. The page's time then moves only when the test says while the
// server's runs on, so the page's exchanges of times with the server would measure a difference
// that grows: they are held back, and the page keeps the server's time that comes with each state.
export async function installPageClock(page, options) {
  await page.routeWebSocket(/\/ws/, (ws) => {
    const server = ws.connectToServer();
    server.onMessage((text) => {
      if (!(typeof text === 'string' && JSON.parse(text).type === 'sync')) {
        ws.send(text);
      }
    });
  });
  await page.clock.install(options);
}

let timerCount = 0;

// One timer of the running order, in its JSON form.
export function timer(fields = {}) {
  const duration = fields.duration_ms ?? 600_000;
  timerCount += 1;
  return {
    id: fields.id ?? `timer-${timerCount}`,
    title: fields.title ?? `Timer ${timerCount}`,
    speaker: fields.speaker ?? '',
    duration_ms: duration,
    warn_yellow_ms: fields.warn_yellow_ms ?? Math.round(duration * 0.2),
    warn_red_ms: fields.warn_red_ms ?? Math.round(duration * 0.05),
    notes: fields.notes ?? '',
    // The keys of the other kinds of timer, when given.
    ...Object.fromEntries(Object.entries(fields).filter(([key]) =>
      ['kind', 'end_time', 'end_action', 'end_text', 'fixed_start'].includes(key))),
  };
}

// Opens the viewer and waits until it is connected and shows the server's state.
export async function openViewer(page, server, query = '') {
  await page.goto(server.url(query));
  await page.waitForFunction(() => document.getElementById('status-text').textContent === 'Connecte');
}

// What the page shows, as a person would read it.
export function view(page) {
  return page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    const displayed = (id) => getComputedStyle(byId(id)).display !== 'none';
    return {
      title: byId('timer-title').textContent,
      speaker: byId('timer-speaker').textContent,
      digits: byId('timer-display').textContent,
      digitsClass: byId('timer-display').className,
      fillClass: byId('progress-fill').className,
      width: byId('progress-fill').style.width,
      message: byId('message-container').textContent,
      messageClass: byId('message-container').className,
      flashClass: byId('screen-flash').className,
      status: byId('status-text').textContent,
      connected: byId('status-dot').classList.contains('connected'),
      bodyClass: document.body.className,
      bodyTransform: document.body.style.transform,
      bodyBackground: getComputedStyle(document.body).backgroundColor,
      containerShown: displayed('container'),
      clockShown: displayed('current-time'),
      clock: byId('current-time-text').textContent,
      timecodeShown: displayed('timecode-display'),
      timecode: byId('timecode-text').textContent,
    };
  });
}

// Waits until every given field of the view has the given value (a RegExp tests a text).
export async function waitForView(page, expected, timeout = 5000) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await view(page);
    const matches = Object.entries(expected).every(([key, value]) =>
      value instanceof RegExp ? value.test(last[key]) : typeof value === 'function' ? value(last[key]) : last[key] === value
    );
    if (matches) {
      return last;
    }
    if (Date.now() > deadline) {
      throw new Error(`the page never showed ${format(expected)}; it shows ${JSON.stringify(last)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

function format(expected) {
  return JSON.stringify(expected, (key, value) => (value instanceof RegExp ? String(value) : value));
}

// Starts counting the page's DOM writes: every mutation, and those that leave what is shown as it
// was (same text, same attribute value).
export function watchDomWrites(page) {
  return page.evaluate(() => {
    const counts = { total: 0, unchanged: 0, byTarget: {} };
    const targetName = (node) => {
      const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
      return element?.id || element?.tagName || '?';
    };
    const record = (mutations) => {
      for (const mutation of mutations) {
        counts.total += 1;
        const name = targetName(mutation.target);
        counts.byTarget[name] = (counts.byTarget[name] ?? 0) + 1;
        let unchanged = false;
        if (mutation.type === 'attributes') {
          unchanged = mutation.oldValue === mutation.target.getAttribute(mutation.attributeName);
        } else if (mutation.type === 'characterData') {
          unchanged = mutation.oldValue === mutation.target.data;
        } else if (mutation.type === 'childList') {
          const text = (nodes) => Array.from(nodes, (node) => node.textContent).join('');
          unchanged = text(mutation.removedNodes) === text(mutation.addedNodes);
        }
        if (unchanged) {
          counts.unchanged += 1;
        }
      }
    };
    const observer = new MutationObserver(record);
    observer.observe(document.documentElement, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeOldValue: true,
      characterData: true,
      characterDataOldValue: true,
    });
    window.__domWrites = { counts, observer, record };
  });
}

export function domWrites(page) {
  return page.evaluate(() => {
    const watch = window.__domWrites;
    watch.record(watch.observer.takeRecords());
    return JSON.parse(JSON.stringify(watch.counts));
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page of the context paired with the role ("regie", "plateau", "lecture") under the name, as
// the pairing page does it.
export async function pairedPage(context, server, role, name) {
  const { code } = await server.command({ cmd: 'pairing', role });
  const page = await context.newPage();
  await page.goto(`http://${LOOPBACK}:${server.port}/pair#${code}`);
  await page.getByLabel('Nom de cet appareil').fill(name);
  await page.getByRole('button', { name: 'Associer' }).click();
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Appareil associé'));
  return page;
}

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The serious and critical violations axe-core finds on the page as it stands.
export async function seriousViolations(page) {
  await page.addScriptTag({ content: AXE });
  const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
    .violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) })));
  return found.filter((violation) => violation.impact === 'serious' || violation.impact === 'critical');
}
