// The browser front end's budgets, measured. The page as a phone gets it from pursuit-server
// serving the built site, through Chromium's throttling to a phone network (150 ms round trip,
// 1.6 Mbit/s down, 750 kbit/s up): the bytes that cross the wire (bodies as sent plus headers,
// map tiles apart) on a first open and on a second one with a warm cache, and the times to the
// first visible progress and to an interactive main menu. Then, against the tests' scripted
// backend (which can put a full game on the screen), the main-thread time of a game frame with
// 8 players, 20 bombs, 30 pings and end-of-game paths, and of the replay of an hour's game at
// 60x (engine step, draw list and canvas calls, as the page measures them round each animation
// frame).
//   node bench/web_budgets.mjs [build-web/site]     (PURSUIT_SERVER: the pursuit-server binary)
import path from "node:path";
import { launch, launchTrusting, PHONE, Player } from "../tests/web/browser/page_driver.mjs";
import { startServer } from "../tests/web/browser/pursuit_server.mjs";
import { startSite } from "../tests/web/browser/site_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const SITE = path.resolve(process.argv[2] || path.join(ROOT, "build-web/site"));
const KiB = 1024;
const PHONE_NETWORK = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };
const OPENS = 5;

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * p))];

// One open of the page on the phone network: what crossed the wire, and when the progress
// (the loader's share of the wasm) and the menu's buttons first showed, from navigation start.
async function open(context, url) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", PHONE_NETWORK);
  const urls = new Map();
  const bytes = { page: 0, tiles: 0 };
  cdp.on("Network.requestWillBeSent", (e) => urls.set(e.requestId, e.request.url));
  cdp.on("Network.loadingFinished", (e) => {
    bytes[/\/tiles\//.test(urls.get(e.requestId) || "") ? "tiles" : "page"] += e.encodedDataLength;
  });
  await page.addInitScript(() => {
    const seen = () => {
      const m = document.getElementById("message");
      if (m && /%/.test(m.textContent)) window.firstProgress = performance.now();
      else requestAnimationFrame(seen);
    };
    requestAnimationFrame(seen);
  });
  await page.goto(url);
  const menu = await page.waitForFunction(() => {
    if (!window.pursuit || !window.pursuit.started) return false;
    return /"path":"MenuScene\/[^"]*menuStart\/MenuCreateGame","active":true/.test(window.pursuit.dump())
      ? performance.now() : false;
  }, null, { polling: "raf", timeout: 60000 }).then((h) => h.jsonValue());
  const progress = await page.evaluate(() => window.firstProgress ?? null);
  await page.close();
  return { ...bytes, menu, progress };
}

const server = await startServer(SITE);
try {
  const first = [];
  const warm = [];
  for (let i = 0; i < OPENS; ++i) {
    const profile = await launchTrusting(server.spkiFlag, PHONE);
    try {
      first.push(await open(profile.context, `${server.url}/`));
      warm.push(await open(profile.context, `${server.url}/`));
    } finally {
      await profile.close();
    }
  }
  const kib = (v) => `${(v / KiB).toFixed(1)} KiB`;
  const ms = (v) => (v === null ? "never" : `${v.toFixed(0)} ms`);
  console.log(`phone network, median of ${OPENS} fresh profiles, from pursuit-server:`);
  console.log(`  first open: ${kib(median(first.map((r) => r.page)))} transferred (budget 512 KiB), map tiles ${kib(median(first.map((r) => r.tiles)))} apart`);
  const progress = first.map((r) => r.progress);
  console.log(`  first visible progress: ${ms(progress.includes(null) ? null : median(progress))} (budget 1000 ms)`);
  console.log(`  interactive menu: ${ms(median(first.map((r) => r.menu)))} (budget 3000 ms)`);
  console.log(`  second open, warm cache: ${kib(median(warm.map((r) => r.page)))} transferred (budget 20 KiB), menu ${ms(median(warm.map((r) => r.menu)))}`);
} finally {
  server.stop();
}

const site = await startSite(SITE);
const browser = await launch();
try {
  // A full game on a hunter's map (the one that shows pings): the page's player and seven
  // more, one of them the Outlaw.
  const hunter = await Player.open(browser, `${site.url}/`, "hunter");
  await hunter.tap("MenuCreateGame");
  await hunter.tap("MenuCreateLobby");
  await hunter.waitFor("JoinCodeControl", "Code: K1");
  const game = site.backend.gameByKey("K1");
  const at = (k, n, r) => [55.6761 + r * Math.sin((2 * Math.PI * k) / n), 12.5683 + 1.7 * r * Math.cos((2 * Math.PI * k) / n)];
  for (let k = 0; k < 7; ++k) {
    const [latitude, longitude] = at(k, 7, 0.002);
    game.extra.push({ id: `hunter-${k}`, playerName: Buffer.from(`Hunter ${k + 1}`).toString("base64"), colorIndex: k + 1,
                      isOutlaw: k === 0 ? 1 : 0, latitude, longitude, x: 0, y: 0, trace: [] });
  }
  for (let k = 0; k < 20; ++k) {
    const [latitude, longitude] = at(k, 20, 0.0035);
    game.items.push({ itemId: `00000000-0000-4000-8000-${String(k).padStart(12, "0")}`, itemType: 0, ownerId: "hunter-0",
                      activated: 1, activateTime: new Date().toISOString(), latitude, longitude, x: 0, y: 0 });
  }
  const pings = () => {
    game.pings = Array.from({ length: 30 }, (_, k) => ({ Id: `hunter-${k % 7}`, pingId: `00000000-0000-4000-9000-${String(k).padStart(12, "0")}`,
      pingType: k % 4, created: new Date().toISOString(), x: 30 * Math.sin(k), y: 30 * Math.cos(k) }));
  };
  pings();
  const refresh = setInterval(pings, 1000);
  await hunter.tap("StartButton");
  // The other players play only in the backend's answers, so the lobby counts one.
  await hunter.tap("warningPlayers/StartAnyway");
  await hunter.waitFor("CatchButton", undefined, 30000);
  await hunter.page.waitForFunction(() => {
    const l = window.pursuit.drawList();
    const count = (p) => l.filter((c) => c.op === "sprite" && c.picture.startsWith(p)).length;
    return count("Sprites/bountyhunter") + count("Sprites/wanted") >= 7 && count("Sprites/poison") >= 20 && count("Sprites/ping_") >= 30;
  }, null, { timeout: 30000 });
  const frames = async () => {
    await hunter.page.evaluate(() => new Promise((r) => setTimeout(r, 5000)));
    return (await hunter.page.evaluate(() => window.pursuit.frameTimes())).slice(-250);
  };
  const playing = await frames();
  console.log(`game frame, 8 players, 20 bombs, 30 pings: median ${median(playing).toFixed(2)} ms, p95 ${percentile(playing, 0.95).toFixed(2)} ms (budget 4 ms)`);

  // The end: every player's path, and the map with it.
  for (const [k, p] of [...game.players, ...game.extra].entries()) {
    // An hour's walk, a point every 5 s, for the replay.
    p.trace = Array.from({ length: 720 }, (_, i) => {
      const a = (i / 719) * 2 * Math.PI + k;
      return { x: 0, y: 0, latitude: 55.6761 + 0.003 * Math.sin(a) * (1 + k / 8), longitude: 12.5683 + 0.005 * Math.cos(a),
               time: new Date(Date.now() - (720 - i) * 5000).toISOString() };
    });
  }
  game.winner = "outlaw";
  await hunter.waitFor("GameOverPanel/WinnerTeamTxt", "Outlaw", 20000);
  await hunter.tap("CloseResultsButton");
  await hunter.page.waitForFunction(() => window.pursuit.drawList().filter((c) => c.op === "line").length >= 8, null, { timeout: 20000 });
  const over = await frames();
  const lines = (await hunter.drawList()).filter((c) => c.op === "line").length;
  console.log(`game-over frame, ${lines} paths of 720 points with the markers, bombs and pings: median ${median(over).toFixed(2)} ms, p95 ${percentile(over, 0.95).toFixed(2)} ms (budget 4 ms)`);
  await hunter.screenshot("bench-game-over");

  // The hour played back at 60x: the markers with their tails move every frame.
  await hunter.tap("ResultsButton");
  await hunter.tap("ReplayButton");
  await hunter.tap("Replay60x");
  const replay = await frames();
  console.log(`replay frame, 8 players over an hour at 60x: median ${median(replay).toFixed(2)} ms, p95 ${percentile(replay, 0.95).toFixed(2)} ms (budget 4 ms)`);
  clearInterval(refresh);
  await hunter.screenshot("bench-replay");
} finally {
  await browser.close();
  await site.close();
}
