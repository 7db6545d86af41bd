// pursuit-server on a free loopback port with its own data folder, serving the built site,
// for the browser tests and the page's budgets. Its made certificate's key is given to
// Chromium as trusted (spkiFlag), so that the page is cached as on a trusted server: Chromium
// keeps nothing from a server whose certificate it merely ignores.
import { spawn } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
export const SERVER = process.env.PURSUIT_SERVER || path.join(ROOT, "build/server/pursuit-server");

// `rules` overrides some of the shipped game rules (such as a shorter silentAfter); `adjust` may
// change any other of the shipped settings (config/server.json) before the start.
export function startServer(site, rules = {}, adjust = () => {}) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "pursuit-server-"));
  const settings = JSON.parse(fs.readFileSync(path.join(ROOT, "config/server.json"), "utf8"));
  Object.assign(settings.rules, rules);
  settings.clientConfig = path.join(ROOT, "config/client.json");
  adjust(settings);
  const settingsFile = `${data}.json`;
  fs.writeFileSync(settingsFile, JSON.stringify(settings));
  const child = spawn(SERVER, ["--listen", "127.0.0.1:0", "--data", data, "--config", settingsFile,
    "--static", site]);
  return new Promise((resolve, reject) => {
    // The server writes its log, the line with its address among it, on standard error.
    let out = "";
    let started = false;
    const read = (d) => {
      out += d;
      const m = !started && out.match(/listening on (https:\/\/[0-9.]+:\d+)/);
      if (!m) return;
      started = true;
      const cert = new crypto.X509Certificate(fs.readFileSync(path.join(data, "cert.pem")));
      const spki = crypto.createHash("sha256")
        .update(cert.publicKey.export({ type: "spki", format: "der" })).digest("base64");
      resolve({
        url: m[1],
        data,
        spkiFlag: `--ignore-certificate-errors-spki-list=${spki}`,
        stop: () => {
          child.kill();
          fs.rmSync(data, { recursive: true, force: true });
          fs.rmSync(settingsFile, { force: true });
        },
        log: () => out,
      });
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("exit", (code) => reject(new Error(`pursuit-server stopped (${code}): ${out}`)));
  });
}
