// The Node reference of bench_server: the plainest fan-out with the ws package. Every display
// gets the state when it connects, and on each "change <n>" line of stdin the same state marked
// with n and the monotonic time, sent to every display. Prints "port <p>" once listening and
// "cpu <microseconds>" on "cpu". Listens on 127.0.0.1 only.
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { WebSocketServer } from 'ws';

const [templateFile, port] = process.argv.slice(2);
const [before, after] = readFileSync(templateFile, 'utf8').split('@MARK@');
const server = new WebSocketServer({ host: '127.0.0.1', port: Number(port), perMessageDeflate: false });

server.on('listening', () => console.log(`port ${server.address().port}`));
server.on('connection', (socket) => socket.send(`${before}bench#0#0#${after}`));

createInterface({ input: process.stdin })
  .on('line', (line) => {
    const [command, value] = line.split(' ');
    if (command === 'change') {
      const message = `${before}bench#${value}#${process.hrtime.bigint()}#${after}`;
      for (const socket of server.clients) {
        socket.send(message);
      }
    } else if (command === 'cpu') {
      const { user, system } = process.cpuUsage();
      console.log(`cpu ${user + system}`);
    }
  })
  .on('close', () => process.exit(0));
