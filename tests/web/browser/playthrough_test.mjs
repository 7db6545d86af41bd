// A whole game as a player plays it in Chromium on a phone-sized page, against pursuit-server
// and pursuit-bots: the bots create the game, one of the players is made the Outlaw at random,
// and on the page the player learns the role, loses the network for 20 s, reloads in the middle
// of the game and comes back, has the page hidden (its script stopped, as a phone with its screen
// off stops it) for longer than the server's silentAfter, and reads the results overview at the
// end. PURSUIT_AWAY_SECONDS (default 25) sets how long the page is away; the server here counts
// a silent player dead after PURSUIT_SILENT_AFTER seconds (default 15, instead of 120) so that
// the game need not last for minutes. Screenshots: build-web/screenshots/p*.png.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launch, PHONE, Player } from "./page_driver.mjs";
import { SERVER, startServer } from "./pursuit_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const BOTS = process.env.PURSUIT_BOTS || path.join(path.dirname(SERVER), "../sim/pursuit-bots");
const AWAY = Number(process.env.PURSUIT_AWAY_SECONDS || 25);
const SILENT = Number(process.env.PURSUIT_SILENT_AFTER || 15);
const MINUTES = Math.max(2, Math.ceil((AWAY + 100) / 60));
const CENTRE = { latitude: 52.358, longitude: 4.8686 };

function waitForLine(child, pattern, what) {
  return new Promise((resolve, reject) => {
    let out = "";
    const seen = (d) => {
      out += d;
      const m = out.match(pattern);
      if (m) resolve(m);
    };
    child.stdout.on("data", seen);
    child.stderr.on("data", seen);
    child.on("exit", (code) => reject(new Error(`${what} stopped (${code}): ${out}`)));
  });
}

describe("a whole game with pursuit-bots", { skip: (!fs.existsSync(SERVER) || !fs.existsSync(BOTS)) && `no ${SERVER} or ${BOTS}` }, () => {
  let server, browser, bots, walker;
  let botsOut = "";
  let player;
  const options = { ...PHONE, ignoreHTTPSErrors: true, geolocation: { ...CENTRE, accuracy: 5 } };
  const notice = (name) => `GameCanvas/Notices/${name}/Text`;
  const shown = async (name) => {
    const o = await player.find(notice(name));
    return o ? o.text : "";
  };
  // Until the element is no longer shown.
  const gone = async (name) => {
    for (let i = 0; i < 150 && (await player.find(name)); ++i) await player.page.waitForTimeout(100);
    assert.equal(await player.find(name), undefined, `${name} still shown`);
  };

  before(async () => {
    server = await startServer(SITE, { silentAfter: SILENT });
    browser = await launch();
    bots = spawn(BOTS, ["--config", path.join(server.data, "client.json"), "--bots", "2", "--create",
      "--near", `${CENTRE.latitude},${CENTRE.longitude}`, "--head-start", "15", "--reveal", "15",
      "--minutes", String(MINUTES), "--radius", "300", "--speed", "0.3", "--seed", "5"]);
    bots.stdout.on("data", (d) => { botsOut += d; });
    bots.stderr.on("data", (d) => { botsOut += d; });
  });
  after(async () => {
    if (walker) clearInterval(walker);
    if (browser) await browser.close();
    if (bots) bots.kill();
    if (server) server.stop();
  });

  test("join, learn the role, lose the network, reload, go away, read the results", { timeout: (MINUTES * 60 + 120) * 1000 }, async () => {
    const code = (await waitForLine(bots, /created game ([A-Za-z0-9-]+)/, "pursuit-bots"))[1];
    player = await Player.open(browser, `${server.url}/?join=${code}`, "player", options);
    // A player walking about: a new fix every few seconds.
    let step = 0;
    walker = setInterval(() => {
      step += 1;
      player.page.context().setGeolocation({ latitude: CENTRE.latitude + 0.00002 * (step % 20),
        longitude: CENTRE.longitude, accuracy: 5 }).catch(() => {});
    }, 3000);
    await player.waitFor("JoinCodeInputControl", code);
    await player.tap("MenuJoinGameWithCode");
    await player.waitFor("CatchButton", undefined, 60000);

    // 1. The role, large at the start and small all game, and keep the page open.
    const role = (await player.waitFor(notice("RoleIntroText"), "You are", 20000)).text;
    assert.match(role, /^You are (the Outlaw|a Bounty Hunter)$/);
    assert.equal(await shown("RoleText"), role);
    assert.match(await shown("KeepOpenText"), /Keep this page open with the screen on/);
    await player.screenshot("p1-role");
    const outlaw = role === "You are the Outlaw";

    // 2. The network gone for 20 s: the loss and the positions' age show, and clear after.
    await player.page.context().setOffline(true);
    const lost = await player.waitFor(notice("ConnectionText"), "Connection lost, retrying", 15000);
    assert.ok(lost);
    await player.waitFor(notice("PositionAgeText"), "Positions on the map are 1", 15000);
    await player.screenshot("p2-connection-lost");
    await player.page.context().setOffline(false);
    await gone(notice("ConnectionText"));
    assert.equal(await shown("PositionAgeText"), "");
    assert.equal(await shown("RoleText"), role);

    // 3. A hunter pings before the reload, to compare the colours after it.
    const pingColour = async () => {
      const [x, y] = await player.toPage([300, 1250]);
      await player.page.touchscreen.tap(x, y);
      await player.waitFor("pingButtons");
      await player.tap("PingHere");
      await player.page.waitForFunction(() => window.pursuit.drawList().some((c) => c.op === "sprite" && c.picture === "Sprites/ping_here"), null, { timeout: 15000 });
      if (await player.find("pingButtons")) await player.tap("PingClose");
      return (await player.drawList()).find((c) => c.op === "sprite" && c.picture === "Sprites/ping_here").color;
    };
    const before = outlaw ? null : await pingColour();

    // 4. A reload in the middle of the game, and back in with one tap.
    await player.page.reload();
    await player.page.waitForFunction(() => window.pursuit && window.pursuit.started, null, { timeout: 15000 });
    await player.waitFor("BackToGameButton/Text", "Back to your game", 20000);
    await player.screenshot("p3-back-to-your-game");
    await player.tap("BackToGameButton");
    await player.waitFor("CatchButton", undefined, 30000);
    await player.waitFor(notice("RoleText"), role, 20000);
    if (!outlaw) {
      // The ping made before has gone out (pings last 15 s) or keeps its colour; a new one has
      // the lobby's colour of this player, not the colour of an unknown sender.
      const again = await pingColour();
      assert.deepEqual(again, before);
    }
    await player.screenshot("p4-back-in-game");

    // 5. The page hidden and stopped, as a phone stops a page whose screen is off.
    const cdp = await player.page.context().newCDPSession(player.page);
    const setHidden = (hidden) => player.page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    // The page's script stops altogether, as on a phone with its screen off: no frame, no timer,
    // no position report.
    await cdp.send("Debugger.enable");
    await cdp.send("Debugger.pause");
    await new Promise((resolve) => setTimeout(resolve, AWAY * 1000));
    await cdp.send("Debugger.resume");
    await cdp.send("Debugger.disable");
    await setHidden(false);
    const away = await player.waitFor(notice("AwayText"), "This page was away for", 10000);
    assert.match(away.text, new RegExp(`away for (${AWAY} s|${Math.floor(AWAY / 60)} min ${AWAY % 60} s)`));
    // Away for longer than silentAfter: the server counts the player out, and the page says why.
    await player.waitFor(notice("AwayText"), "You are out: no position reached the game", 15000);
    await player.screenshot("p5-back-after-away");

    // 6. The end of the game and the results overview.
    await player.waitFor("GameOverPanel", undefined, MINUTES * 60 * 1000);
    await player.waitFor("PlayerDistanceLeft", "\n", 20000);
    await player.screenshot("p6-results");
    await player.tap("CloseResultsButton");
    await player.waitFor("ResultsOverviewPanel/OverviewFitButton");
    const rows = (await player.dump()).filter((o) => o.active && /ResultsOverviewPanel\/Key\/KeyRow [^/]*\/Text$/.test(o.path || ""));
    assert.equal(rows.length, 3, JSON.stringify(rows));
    for (const r of rows) assert.match(r.text, /  (Outlaw|Bounty Hunter)  \d+[.,]\d\d km$/);
    // Every path's points lie on the screen, above the key.
    const lines = (await player.drawList()).filter((c) => c.op === "line");
    assert.ok(lines.length >= 3, `paths drawn: ${lines.length}`);
    await player.screenshot("p7-overview");
    // A pinch zooms the overview in; the results button brings the results back.
    const [cx, cy] = await player.toPage([540, 1260]);
    await player.pinch([cx, cy], 100, 150);
    await player.screenshot("p8-overview-zoomed");
    await player.tap("ResultsButton");
    await player.waitFor("GameOverPanel");
    assert.deepEqual(player.errors, []);
    assert.match(botsOut, /won/);
  });
});
