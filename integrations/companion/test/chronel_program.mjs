// The real program, without a window, on a home of its own: started, stopped and started again
// on the same port and the same show, with HTTP remote control on and its token at hand.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { httpJson } from "../src/http_json.js";

const READY = /écrans sur \S+ \(port (\d+)\)/;

// A port nothing listens on now; the program takes the next free one should it be taken meanwhile.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class ChronelProgram {
  // settings: the show's stored settings to start from (message presets, ...).
  constructor({ settings = null, binary = process.env.CHRONEL_PROGRAM } = {}) {
    if (!binary) {
      throw new Error("CHRONEL_PROGRAM: the path of the chronel program to test");
    }
    this.binary = binary;
    this.home = mkdtempSync(path.join(os.tmpdir(), "chronel-companion-"));
    this.child = null;
    this.port = 0;
    this.log = "";
    if (settings !== null) {
      const folder = path.join(this.home, ".local/share/Chronel/Chronel");
      mkdirSync(folder, { recursive: true });
      writeFileSync(path.join(folder, "app_settings.json"), JSON.stringify(settings));
    }
  }

  // remoteControl: HTTP and WebSocket remote control on (a setting the program keeps).
  async start({ remoteControl = true } = {}) {
    const port = this.port || (await freePort());
    const env = { ...process.env, HOME: this.home, XDG_CONFIG_HOME: path.join(this.home, ".config"),
      XDG_DATA_HOME: path.join(this.home, ".local/share") };
    for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"]) {
      delete env[name];
    }
    const child = spawn(this.binary, ["--headless", "--port", String(port), ...(remoteControl ? ["--remote-http"] : [])],
      { env, stdio: ["ignore", "pipe", "pipe"] });
    this.child = child;
    this.exited = new Promise((resolve) => child.once("exit", resolve));
    this.port = await new Promise((resolve, reject) => {
      const take = (chunk) => {
        this.log += chunk;
        const match = READY.exec(this.log);
        if (match) {
          resolve(Number(match[1]));
        }
      };
      child.stdout.on("data", take);
      child.stderr.on("data", take);
      child.once("exit", (code) => reject(new Error(`chronel ended (${code}) before serving:\n${this.log}`)));
    });
    this.token = readFileSync(path.join(this.home, ".config/Chronel/remote_token"), "utf8").trim();
  }

  // Ends it as a service manager does, and waits until it is gone.
  async stop() {
    if (this.child !== null) {
      this.child.kill("SIGTERM");
      await this.exited;
      this.child = null;
    }
  }

  async dispose() {
    await this.stop();
    rmSync(this.home, { recursive: true, force: true });
  }

  // A request to the show's API with the token; the answer's body when it is a 2xx, else throws.
  async api(method, route, body) {
    const answer = await httpJson({ host: "127.0.0.1", port: this.port, method, path: `/api/v1/${route}`,
      token: this.token, body, timeoutMs: 5000 });
    if (answer.status < 200 || answer.status >= 300) {
      throw new Error(`${method} ${route}: ${answer.status} ${JSON.stringify(answer.body)}`);
    }
    return answer.body;
  }
}
