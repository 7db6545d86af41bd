// The page as a phone gets it from pursuit-server: what crosses the wire compressed, the
// content-named files cached for good and not asked for again on the next open, the rest
// revalidated, the loader's progress shown before the game starts, and the home-screen icons
// the manifest and the page name, as PNGs of their stated sizes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { launchTrusting, PHONE, SCREENSHOTS } from "./page_driver.mjs";
import { SERVER, startServer } from "./pursuit_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const STEP = { timeout: 60000 };
const IMMUTABLE = "public, max-age=31536000, immutable";

// Every answer of one open, by path: its status, headers, and the bytes that crossed the wire
// (headers included) beside the body's size as decoded.
async function openRecorded(context, url, shot = "") {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  // A phone network, slow enough that the wasm arrives in many steps.
  await cdp.send("Network.emulateNetworkConditions",
    { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
  const byId = new Map();
  cdp.on("Network.responseReceived", (e) => {
    const lower = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    byId.set(e.requestId, { path: new URL(e.response.url).pathname, status: e.response.status, headers: lower,
                            fromCache: e.response.fromDiskCache || e.response.fromMemoryCache, decoded: 0 });
  });
  cdp.on("Network.dataReceived", (e) => { if (byId.has(e.requestId)) byId.get(e.requestId).decoded += e.dataLength; });
  cdp.on("Network.loadingFinished", (e) => { if (byId.has(e.requestId)) byId.get(e.requestId).wire = e.encodedDataLength; });
  // Every message the loader puts up until the game starts.
  await page.addInitScript(() => {
    window.shown = [];
    document.addEventListener("DOMContentLoaded", () => {
      const m = document.getElementById("message");
      new MutationObserver(() => window.shown.push(m.textContent)).observe(m, { childList: true, characterData: true, subtree: true });
    });
  });
  await page.goto(url);
  if (shot) {
    await page.waitForFunction(() => / %/.test(document.getElementById("message").textContent), null, { timeout: 30000 });
    await page.screenshot({ path: path.join(SCREENSHOTS, shot) });
  }
  await page.waitForFunction(() => window.pursuit && window.pursuit.started, null, { timeout: 30000 });
  const shown = await page.evaluate(() => window.shown);
  const answers = new Map([...byId.values()].filter((a) => a.wire !== undefined).map((a) => [a.path, a]));
  return { page, answers, shown };
}

describe("the site as pursuit-server delivers it", { skip: !fs.existsSync(SERVER) && `no ${SERVER}` }, () => {
  let server, profile;
  before(async () => {
    server = await startServer(SITE);
    profile = await launchTrusting(server.spkiFlag, PHONE);
  });
  after(async () => {
    if (profile) await profile.close();
    if (server) server.stop();
  });

  test("the first open comes compressed with progress shown, the second from the cache", STEP, async () => {
    const first = await openRecorded(profile.context, `${server.url}/`, "delivery-loading.png");
    const find = (answers, pattern) => [...answers.values()].find((a) => pattern.test(a.path));
    const cases = [
      { what: "page", pattern: /^\/$/, hashed: false },
      { what: "loader", pattern: /^\/host\.[0-9a-f]{12}\.js$/, hashed: true },
      { what: "script", pattern: /^\/pursuit\.[0-9a-f]{12}\.js$/, hashed: true },
      { what: "wasm", pattern: /^\/pursuit\.[0-9a-f]{12}\.wasm$/, hashed: true },
      // Made by the server for its own tiles, so gzipped as it goes out rather than a twin.
      { what: "settings", pattern: /^\/client\.json$/, hashed: false, encoding: "gzip" },
    ];
    for (const c of cases) {
      const a = find(first.answers, c.pattern);
      assert.ok(a, `${c.what}: asked for (${[...first.answers.keys()]})`);
      assert.equal(a.status, 200, c.what);
      assert.equal(a.headers["content-encoding"], c.encoding || "br", c.what);
      assert.equal(a.headers["cache-control"], c.hashed ? IMMUTABLE : "no-cache", c.what);
      assert.ok(a.headers.etag, `${c.what}: an ETag`);
      if (a.decoded > 2000) assert.ok(a.wire < a.decoded / 2, `${c.what}: ${a.wire} bytes sent for ${a.decoded}`);
    }
    const wasm = find(first.answers, /\.wasm$/);
    assert.ok(wasm.decoded > 500000 && wasm.wire < 400000, `wasm: ${wasm.wire} sent for ${wasm.decoded}`);
    // Progress of the wasm against what the answer says it weighs, up to the whole.
    const kB = `of ${Math.round(Number(wasm.headers["content-length"]) / 1024).toLocaleString("en")} KB`;
    const progress = first.shown.filter((t) => t.startsWith("Loading… ") && t.endsWith(kB));
    assert.ok(progress.length > 0, `progress shown: ${first.shown}`);
    assert.ok(progress.some((t) => t.startsWith("Loading… 100 %")), `progress reaches the whole: ${progress}`);
    await first.page.close();

    const second = await openRecorded(profile.context, `${server.url}/`);
    for (const c of cases) {
      const a = find(second.answers, c.pattern);
      if (c.hashed) {
        assert.ok(!a || a.fromCache, `${c.what}: taken from the cache, not asked for again`);
      } else {
        assert.ok(a && !a.fromCache && a.wire < 600, `${c.what}: revalidated (${a && a.wire} bytes)`);
      }
    }
    const total = [...second.answers.values()].reduce((n, a) => n + a.wire, 0);
    assert.ok(total < 20 * 1024, `second open: ${total} bytes`);
    await second.page.close();
  });

  test("the home-screen icons are PNGs of their stated sizes, the maskable one filled to its edges", STEP, async () => {
    const page = await profile.context.newPage();
    await page.goto(`${server.url}/`);
    const icons = await page.evaluate(async () => {
      const manifestUrl = document.querySelector('link[rel="manifest"]').href;
      const manifest = await (await fetch(manifestUrl)).json();
      const apple = document.querySelector('link[rel="apple-touch-icon"]');
      const list = [...manifest.icons.filter((i) => i.type === "image/png"),
                    { src: apple.getAttribute("href"), sizes: "180x180", type: "image/png", purpose: "apple" }];
      return Promise.all(list.map(async (i) => {
        const res = await fetch(new URL(i.src, manifestUrl));
        const bytes = new Uint8Array(await res.clone().arrayBuffer());
        const bitmap = await createImageBitmap(await res.blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = canvas.getContext("2d");
        g.drawImage(bitmap, 0, 0);
        const corner = [...g.getImageData(0, 0, 1, 1).data];
        return { ...i, type: res.headers.get("content-type"), signature: [...bytes.slice(1, 4)],
                 width: bitmap.width, height: bitmap.height, corner };
      }));
    });
    await page.screenshot({ path: path.join(SCREENSHOTS, "delivery-menu.png") });
    await page.close();
    const sizes = icons.map((i) => i.sizes);
    for (const wanted of ["192x192", "512x512", "180x180"]) assert.ok(sizes.includes(wanted), `${wanted} in ${sizes}`);
    assert.ok(icons.some((i) => i.purpose === "maskable"), "a maskable icon");
    for (const i of icons) {
      assert.equal(i.type, "image/png", i.src);
      assert.deepEqual(i.signature, [0x50, 0x4e, 0x47], `${i.src}: PNG bytes`);
      assert.equal(`${i.width}x${i.height}`, i.sizes, i.src);
      // Maskable and apple icons are cut to shape by the phone: no transparent corner.
      if (i.purpose !== "any") assert.equal(i.corner[3], 255, `${i.src}: corner ${i.corner}`);
    }
  });
});
