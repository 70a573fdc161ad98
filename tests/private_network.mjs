// A network of the tests' own: a new network namespace with its loopback up, so a program a test
// stops and starts again keeps its port, and nothing else on the machine can answer in its place.
import { spawnSync } from "node:child_process";

const UP_THEN_RUN = ["sh", "-c", 'ip link set lo up && exec "$0" "$@"'];

// The command that runs the rest of its arguments there, or null where the system allows no
// namespace.
export function privateNetwork() {
  const unshare = ["--net", ...(process.getuid?.() === 0 ? [] : ["--map-root-user"])];
  const check = spawnSync("unshare", [...unshare, ...UP_THEN_RUN, "true"], { stdio: "ignore" });
  return check.status === 0 ? ["unshare", [...unshare, ...UP_THEN_RUN]] : null;
}

// Runs command (the program, then its arguments) in `folder`, in a network of its own where there
// can be one; its exit status. `name` says whose tests share the machine's loopback otherwise.
export function runInPrivateNetwork(command, folder, name) {
  const own = privateNetwork();
  if (!own) {
    console.error(`${name}: no network namespace here, the tests share the machine's loopback`);
  }
  const [program, args] = own ? [own[0], [...own[1], ...command]] : [command[0], command.slice(1)];
  return spawnSync(program, args, { cwd: folder, stdio: "inherit" }).status ?? 1;
}
