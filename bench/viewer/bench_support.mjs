// What the viewer page benchmarks share: their command line, and the browser's timeline trace of
// the page's own functions.

// The viewer test server (the first argument, or VIEWER_TEST_SERVER) and a positive number (the
// second argument, or its default); exits with the usage otherwise.
export function benchArguments(script, numberName, defaultNumber) {
  const binary = process.argv[2] ?? process.env.VIEWER_TEST_SERVER;
  const number = Number(process.argv[3] ?? defaultNumber);
  if (!binary || !(number > 0)) {
    console.error(`usage: node bench/viewer/${script} <viewer_test_server> [${numberName}]`);
    process.exit(2);
  }
  process.env.VIEWER_TEST_SERVER = binary;
  return number;
}

// Closes the browser and ends the server; a server that failed, leaked or crashed fails the run.
export async function closeBench(browser, server) {
  await browser.close();
  const status = await server.quit();
  if (status.code !== 0) {
    console.error(`viewer_test_server ended with ${JSON.stringify(status)}:\n${server.log.join('\n')}`);
    process.exitCode = 1;
  }
}

// Runs `body` under the browser's timeline trace; resolves to the durations (ms) of every call of
// the page's frame callback and of its WebSocket message handler, of every animation frame fired
// (the callback plus the browser's own work around it), and of the functions named emptyFrame and
// emptyMessage that a benchmark adds to the page as the floor of the measure.
export async function traced(cdp, body) {
  const frames = [];
  const fired = [];
  const messages = [];
  const empty = [];
  const emptyMessages = [];
  cdp.on('Tracing.dataCollected', ({ value }) => {
    for (const event of value) {
      if (event.ph !== 'X' || typeof event.dur !== 'number') {
        continue;
      }
      const functionName = event.args?.data?.functionName;
      if (event.name === 'FireAnimationFrame') {
        fired.push(event.dur / 1000);
      } else if (event.name === 'FunctionCall' && functionName === 'frame') {
        frames.push(event.dur / 1000);
      } else if (event.name === 'FunctionCall' && functionName === 'emptyFrame') {
        empty.push(event.dur / 1000);
      } else if (event.name === 'FunctionCall' && functionName === 'onMessage') {
        messages.push(event.dur / 1000);
      } else if (event.name === 'FunctionCall' && functionName === 'emptyMessage') {
        emptyMessages.push(event.dur / 1000);
      }
    }
  });
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReportEvents' });
  await body();
  await cdp.send('Tracing.end');
  await complete;
  return { frames, fired, messages, empty, emptyMessages };
}
