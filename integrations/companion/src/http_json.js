// One request to the show's HTTP API with the token: resolves with {status, body} (the body's JSON,
// or null), rejects when the show cannot be reached in time.
import http from "node:http";

export function httpJson({ host, port, method, path, token, body, timeoutMs }) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? null : Buffer.from(JSON.stringify(body));
    const headers = { Authorization: `Bearer ${token}`, Accept: "application/json" };
    if (payload !== null) {
      headers["Content-Type"] = "application/json";
      headers["Content-Length"] = payload.length;
    }
    const request = http.request({ host, port, method, path, headers, timeout: timeoutMs }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => {
        let json = null;
        try {
          json = JSON.parse(Buffer.concat(chunks).toString("utf8"));
        } catch (error) {
          // Not JSON: the status says enough.
        }
        resolve({ status: response.statusCode, body: json });
      });
      response.on("error", reject);
    });
    request.on("timeout", () => request.destroy(new Error("pas de réponse")));
    request.on("error", reject);
    request.end(payload ?? undefined);
  });
}
