// Reading the server's JSON without trusting it: every field may be missing or of another type.

export function numberOr(value, fallback) {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function pad2(value) {
  return value < 10 ? "0" + value : String(value);
}
