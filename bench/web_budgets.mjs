// The browser front end's budgets, measured: what a phone downloads (gzipped), page open to an
// interactive main menu in headless Chromium, and the main-thread time of a game frame with 8
// players, 20 bombs, 30 pings and end-of-game paths (engine step, draw list and canvas calls,
// as the page measures them round each animation frame).
//   node bench/web_budgets.mjs [build-web/site]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { launch, PHONE, Player } from "../tests/web/browser/page_driver.mjs";
import { startSite } from "../tests/web/browser/site_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const SITE = path.resolve(process.argv[2] || path.join(ROOT, "build-web/site"));
const MiB = 1024 * 1024;

function files(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * p))];

// 1. The download.
let gzipped = 0;
for (const f of files(SITE)) gzipped += zlib.gzipSync(fs.readFileSync(f), { level: 9 }).length;
console.log(`download, gzipped: ${(gzipped / MiB).toFixed(3)} MiB (budget 1.5 MiB)`);

const site = await startSite(SITE);
const browser = await launch();
try {
  // 2. Open to the interactive main menu: navigation start to the first frame with the menu's
  // buttons up, best of a fresh page each time (median of 7).
  const opens = [];
  for (let i = 0; i < 7; ++i) {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await page.goto(`${site.url}/`);
    const ms = await page.waitForFunction(() => {
      if (!window.pursuit || !window.pursuit.started) return false;
      return /"path":"MenuScene\/[^"]*menuStart\/MenuCreateGame","active":true/.test(window.pursuit.dump())
        ? performance.now() : false;
    }, null, { polling: "raf", timeout: 15000 }).then((h) => h.jsonValue());
    opens.push(ms);
    await context.close();
  }
  console.log(`open to interactive menu: median ${median(opens).toFixed(0)} ms, max ${Math.max(...opens).toFixed(0)} ms (budget 1000 ms)`);

  // 3. A full game on a hunter's map (the one that shows pings): the page's player and seven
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
    p.trace = Array.from({ length: 120 }, (_, i) => {
      const a = (i / 119) * 2 * Math.PI + k;
      return { x: 0, y: 0, latitude: 55.6761 + 0.003 * Math.sin(a) * (1 + k / 8), longitude: 12.5683 + 0.005 * Math.cos(a),
               time: new Date(Date.now() - (120 - i) * 10000).toISOString() };
    });
  }
  game.winner = "outlaw";
  await hunter.waitFor("GameOverPanel/WinnerTeamTxt", "Outlaw", 20000);
  await hunter.tap("CloseResultsButton");
  await hunter.page.waitForFunction(() => window.pursuit.drawList().filter((c) => c.op === "line").length >= 8, null, { timeout: 20000 });
  const over = await frames();
  const lines = (await hunter.drawList()).filter((c) => c.op === "line").length;
  console.log(`game-over frame, ${lines} paths of 120 points with the markers, bombs and pings: median ${median(over).toFixed(2)} ms, p95 ${percentile(over, 0.95).toFixed(2)} ms (budget 4 ms)`);
  clearInterval(refresh);
  await hunter.screenshot("bench-game-over");
} finally {
  await browser.close();
  await site.close();
}
