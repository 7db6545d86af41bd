// The watcher's page in Chromium on a game that pursuit-bots play against pursuit-server: a
// phone upright and a big landscape screen open the watch link and follow the game to its end;
// neither asks for a position nor sends anything but reads, and neither draws the Outlaw before
// a reveal or moves it between two; after the end both show the results, the paths and the
// replay. A code of no game says so. Screenshots: build-web/screenshots/w*.png.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { launch, Player } from "./page_driver.mjs";
import { SERVER, startServer } from "./pursuit_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const BOTS = process.env.PURSUIT_BOTS || path.join(path.dirname(SERVER), "../sim/pursuit-bots");
const HEAD_START = 10;
const REVEAL = 10;
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
const LANDSCAPE = { viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 1, hasTouch: true };
// The functions a watcher may call: reads alone.
const READS = new Set(["WatchGame", "GetPlayerData", "GetItems", "GetParameters"]);

// A GET of the server's API from the test itself (not through a page), as JSON.
function get(url) {
  return new Promise((resolve, reject) => {
    https.get(url, { rejectUnauthorized: false }, (res) => {
      let body = "";
      res.on("data", (d) => { body += d; });
      res.on("end", () => { try { resolve(JSON.parse(body)); } catch (e) { reject(e); } });
    }).on("error", reject);
  });
}

// The start of a game clock text such as "1/2/2027 6:14:05 AM", in UTC milliseconds.
function gameClock(text) {
  const m = text.match(/^(\d+)\/(\d+)\/(\d+) (\d+):(\d+):(\d+) (AM|PM)$/);
  const hour = (Number(m[4]) % 12) + (m[7] === "PM" ? 12 : 0);
  return Date.UTC(Number(m[3]), Number(m[1]) - 1, Number(m[2]), hour, Number(m[5]), Number(m[6]));
}

// A watcher's page, with what it asked of the server and of the browser's location.
async function openWatcher(browser, url, label, options) {
  const context = await browser.newContext({ ...options, ignoreHTTPSErrors: true });
  await context.addInitScript(() => {
    window.locationAsked = 0;
    const g = navigator.geolocation;
    g.watchPosition = () => { window.locationAsked += 1; return 0; };
    g.getCurrentPosition = () => { window.locationAsked += 1; };
  });
  const page = await context.newPage();
  const calls = [];
  page.on("request", (r) => {
    const m = r.url().match(/\/api\/([A-Za-z]+)/);
    if (m) calls.push(`${r.method()} ${m[1]}`);
  });
  const player = new Player(page, label);
  await page.goto(url);
  await page.waitForFunction(() => window.pursuit && window.pursuit.started, null, { timeout: 15000 });
  player.calls = calls;
  return player;
}

// The Outlaw's marker as the page's engine holds it, and whether the canvas drew it: a marker in
// the Outlaw's black.
async function outlaw(player) {
  const [dump, draws] = await Promise.all([player.dump(), player.drawList()]);
  const marker = dump.find((o) => /^WatchGameScene\/MapWorld\/Player$/.test(o.path || "") &&
    o.color && o.color[0] === 0 && o.color[1] === 0 && o.color[2] === 0);
  const drawn = draws.some((c) => c.op === "sprite" && c.picture === "Sprites/bountyhunter" &&
    c.color[0] === 0 && c.color[1] === 0 && c.color[2] === 0);
  return { at: Date.now(), marker, drawn, over: dump.some((o) => o.active && /GameOverPanel$/.test(o.path || "")) };
}

describe("the watcher's page", { skip: (!fs.existsSync(SERVER) || !fs.existsSync(BOTS)) && `no ${SERVER} or ${BOTS}` }, () => {
  let server, browser, bots;
  let botsOut = "";

  before(async () => {
    server = await startServer(SITE);
    browser = await launch();
    bots = spawn(BOTS, ["--config", path.join(server.data, "client.json"), "--bots", "3", "--create",
      "--start-players", "3", "--head-start", String(HEAD_START), "--reveal", String(REVEAL),
      "--minutes", "2", "--radius", "200", "--speed", "2.5", "--seed", "9"]);
    bots.stdout.on("data", (d) => { botsOut += d; });
    bots.stderr.on("data", (d) => { botsOut += d; });
  });
  after(async () => {
    if (browser) await browser.close();
    if (bots) bots.kill();
    if (server) server.stop();
  });

  test("a code of no game is said plainly", { timeout: 60000 }, async () => {
    const page = await openWatcher(browser, `${server.url}/?watch=NOPE1`, "nobody", PHONE);
    await page.waitFor("WatchText", "No game has the code NOPE1");
    await page.screenshot("w0-no-such-game");
    assert.deepEqual(page.calls, ["GET WatchGame"]);
    await page.close();
  });

  test("watch a bot game to its end on a phone and a big screen, then replay it", { timeout: 240000 }, async () => {
    const code = await new Promise((resolve, reject) => {
      const seen = () => { const m = botsOut.match(/created game ([A-Z0-9]+)/); if (m) resolve(m[1]); };
      bots.stdout.on("data", seen);
      bots.on("exit", (c) => reject(new Error(`pursuit-bots stopped (${c}): ${botsOut}`)));
      seen();
    });
    const phone = await openWatcher(browser, `${server.url}/?watch=${code}`, "phone", PHONE);
    const big = await openWatcher(browser, `${server.url}/?watch=${code}`, "big screen", LANDSCAPE);
    await big.waitFor("WatchGameScene/GameCanvas/CountdownTimer", undefined, 30000);
    await phone.waitFor("WatchGameScene/GameCanvas/CountdownTimer", undefined, 30000);
    const watched = await get(`${server.url}/api/WatchGame?gameKey=${code}`);
    const start = gameClock((await get(`${server.url}/api/GetPlayerData?gameId=${watched.gameId}&trace=0`)).gameStarted);
    const revealBefore = (t) => Math.floor(((t - start) / 1000 - HEAD_START) / REVEAL);

    // Until the end: the Outlaw hidden before the first reveal this page saw, drawn only when
    // shown, and still between reveals (it may move in the poll period after one).
    const samples = [];
    let shot = false;
    for (const deadline = Date.now() + 180000; Date.now() < deadline;) {
      const s = await outlaw(big);
      if (s.over) break;
      samples.push(s);
      if (!shot && s.marker && s.marker.active && Date.now() - start > (HEAD_START + REVEAL + 3) * 1000) {
        await big.screenshot("w1-landscape-live");
        await phone.screenshot("w2-phone-live");
        shot = true;
      }
      await big.page.waitForTimeout(250);
    }
    assert.ok(shot, "the Outlaw was never shown at a reveal");
    const first = samples.find((s) => s.marker);
    const settled = new Map();  // reveal -> where the Outlaw stood once its answer had come
    for (const s of samples) {
      if (!s.marker) continue;
      const when = new Date(s.at).toISOString();
      assert.equal(s.drawn, s.marker.active, `the canvas and the marker disagree at ${when}`);
      if (!s.marker.active) continue;
      const k = revealBefore(s.at);
      assert.ok(k > revealBefore(first.at), `the Outlaw shown at ${when} before a reveal`);
      if ((s.at - start) / 1000 - HEAD_START - k * REVEAL < 3) continue;
      if (!settled.has(k)) settled.set(k, s.marker.position);
      assert.deepEqual(s.marker.position, settled.get(k), `the Outlaw moved between reveals at ${when}`);
    }
    assert.ok(settled.size >= 1);

    // The end: results, then the replay, on both screens.
    for (const [w, name] of [[big, "landscape"], [phone, "phone"]]) {
      await w.waitFor("GameOverPanel", undefined, 30000);
      await w.waitFor("PlayerDistanceLeft", "\n", 20000);
      assert.equal(await w.find("JoinNewGameButton"), undefined);
      await w.screenshot(`w3-${name}-results`);
      await w.tap("CloseResultsButton");
      await w.waitFor("ResultsOverviewPanel/OverviewFitButton");
      assert.ok((await w.drawList()).filter((c) => c.op === "line").length >= 3);
      await w.screenshot(`w4-${name}-paths`);
      await w.tap("ResultsButton");
      await w.tap("ReplayButton");
      await w.tap("Replay60x");
      await w.page.waitForTimeout(1500);
      await w.screenshot(`w5-${name}-replay`);
      const asked = await w.page.evaluate(() => window.locationAsked);
      assert.equal(asked, 0, `${name} asked for the position`);
      const writes = w.calls.filter((c) => !READS.has(c.split(" ")[1]) || !c.startsWith("GET "));
      assert.deepEqual(writes, [], `${name} sent more than reads`);
      assert.ok(w.calls.filter((c) => c === "GET GetPlayerData").length > 10);
      assert.deepEqual(w.errors, []);
    }
  });
});
