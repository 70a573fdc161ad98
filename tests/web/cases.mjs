// The case files of tests/cases/, which the C++ tests of the same rules read too.
import { readFileSync } from 'node:fs';

export function readCases(name) {
  return JSON.parse(readFileSync(new URL(`../cases/${name}`, import.meta.url), 'utf8'));
}
