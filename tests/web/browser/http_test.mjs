// The page's half of the HTTP client: every outcome of fetch becomes the native client's outcome
// (1 success, 2 no answer, 3 error status, 4 answer cut short), only when polled, and a
// cancelled request delivers nothing.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import net from "node:net";
import path from "node:path";
import { launch, Player } from "./page_driver.mjs";
import { startSite } from "./site_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");

let site, browser, page;
before(async () => {
  site = await startSite(SITE);
  browser = await launch();
  page = await Player.open(browser, `${site.url}/`, "http");
  // The game's own client polls the same queue each frame: no game while these run.
  await page.page.evaluate(() => window.pursuit.stop());
});
after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

// A port nothing listens on: bound, then let go.
async function unusedPort() {
  const s = net.createServer();
  await new Promise((r) => s.listen(0, "127.0.0.1", r));
  const { port } = s.address();
  await new Promise((r) => s.close(r));
  return port;
}

// Sends the requests through the page's client and collects what polling hands back.
async function run(requests, cancel = []) {
  return page.page.evaluate(async ([list, cancelled]) => {
    const h = PursuitHost.http;
    list.forEach((r, i) => h.send(100000 + i, { method: "GET", headers: [], body: "", timeout: 0, ...r }));
    cancelled.forEach((i) => h.cancel(100000 + i));
    const got = {};
    const deadline = performance.now() + 8000;
    while (performance.now() < deadline && Object.keys(got).length < list.length - cancelled.length) {
      await new Promise((r) => setTimeout(r, 20));
      for (let d = h.next(); d; d = h.next()) if (d.id >= 100000) got[d.id - 100000] = d;
    }
    await new Promise((r) => setTimeout(r, 300));
    for (let d = h.next(); d; d = h.next()) if (d.id >= 100000) got[d.id - 100000] = d;
    return got;
  }, [requests, cancel]);
}

test("every outcome of fetch maps onto the client's outcomes", { timeout: 60000 }, async () => {
  const refused = `http://127.0.0.1:${await unusedPort()}/api/GetStats`;
  const got = await run([
    { url: `${site.url}/api/CheckValidVersion?version=1.03` },
    { url: `${site.url}/test/status/500`, method: "POST", body: "x=1", headers: [["Content-Type", "text/plain"]] },
    { url: `${site.url}/test/status/404` },
    { url: `${site.url}/test/slow`, timeout: 0.5 },
    { url: `${site.url}/test/cut` },
    { url: refused },
    { url: `${site.url}/test/slow`, timeout: 5 },
  ], [6]);
  assert.equal(got[0].outcome, 1);
  assert.equal(got[0].status, 200);
  assert.deepEqual(JSON.parse(got[0].body), { forceUpdate: false });
  assert.equal(got[1].outcome, 3);
  assert.equal(got[1].status, 500);
  assert.equal(got[1].body, "status 500: POST x=1", "the body and the method travel; the error's body is kept");
  assert.match(got[1].error, /^HTTP 500/);
  assert.equal(got[2].outcome, 3);
  assert.equal(got[2].status, 404);
  assert.equal(got[3].outcome, 2);
  assert.match(got[3].error, /timed out after 0.5 s/);
  assert.equal(got[4].outcome, 4);
  assert.match(got[4].error, /cut short/);
  assert.equal(got[5].outcome, 2);
  assert.equal(got[5].status, 0);
  assert.equal(got[6], undefined, "a cancelled request delivers nothing");
});
