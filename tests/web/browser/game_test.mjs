// The browser front end in headless Chromium: menu, creation, a lobby of two pages and one
// headless player, the game scene, pinch zoom, pings, game over with paths, and the refused
// location. One game runs through the steps in order; each step keeps a screenshot.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, PHONE, Player } from "./page_driver.mjs";
import { startSite } from "./site_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const HEADLESS = process.env.PURSUIT_HEADLESS || path.join(ROOT, "build/src/app/pursuit-headless");
const LOBBY = "MenuCanvas/MenuGroup/menuLobbyJoin/PlayersJoined/";
const STEP = { timeout: 90000 };

const near = (a, b, eps = 0.02) => a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) <= eps);
const sprites = (list, picture) => list.filter((c) => c.op === "sprite" && (!picture || c.picture === picture));

// A headless player of the same game, on the same server.
function headlessPlayer(siteUrl, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pursuit-headless-"));
  const config = JSON.parse(fs.readFileSync(path.join(SITE, "client.json"), "utf8"));
  config.baseUrl = `${siteUrl}/api`;
  config.catchHost = new URL(siteUrl).host;
  fs.writeFileSync(path.join(dir, "client.json"), JSON.stringify(config));
  fs.writeFileSync(path.join(dir, "play.pursuit"), script);
  const child = spawn(HEADLESS, ["--config", path.join(dir, "client.json"), "--prefs", path.join(dir, "prefs.json"),
    "--device-name", "Headless", "--device-id", "headless-3", "--script", path.join(dir, "play.pursuit")]);
  let out = "";
  let err = "";
  child.stdout.on("data", (d) => { out += d; });
  child.stderr.on("data", (d) => { err += d; });
  const done = new Promise((resolve) => child.on("exit", (code) => resolve({ code, out, err })));
  return { done, kill: () => child.kill() };
}

describe("a game in the browser", () => {
  let site, browser, creator, joiner, headless;

  before(async () => {
    site = await startSite(SITE);
    browser = await launch();
  });
  after(async () => {
    if (headless) headless.kill();
    if (browser) await browser.close();
    if (site) await site.close();
  });

  test("the page opens to the main menu with a position granted", STEP, async () => {
    creator = await Player.open(browser, `${site.url}/`, "creator");
    await creator.waitFor("menuStart/MenuCreateGame");
    const device = await creator.device();
    assert.equal(device.scene, "MenuScene");
    assert.equal(device.location.status, "running");
    assert.ok(Math.abs(device.location.latitude - 55.6761) < 1e-4);
    assert.equal(device.keepScreenOn, true, "the menu keeps the screen awake");
    // The browser has no device name or id: a nickname and a UUID, kept for the next visit.
    const kept = await creator.page.evaluate(() => [localStorage.getItem("pursuit.deviceName"), localStorage.getItem("pursuit.deviceId")]);
    assert.match(kept[0], /^Player \d{4}$/);
    assert.match(kept[1], /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    // A button is a yellow rectangle with its label on it, where the dump says it is.
    const button = await creator.find("menuStart/MenuCreateGame");
    const list = await creator.drawList();
    const background = list.find((c) => c.op === "rect" && near(c.rect, button.rect, 0.5));
    assert.ok(background, "the button's background is drawn");
    assert.ok(near(background.color, [0.95, 0.75, 0.2, 1]));
    assert.ok(list.some((c) => c.op === "text" && c.text === "Create game"));
    const [r, g, b] = await creator.pixel([button.rect[0] + 10, button.rect[1] + 10]);
    assert.ok(r > 220 && g > 170 && g < 210 && b < 80, `button pixel ${r},${g},${b}`);
    await creator.screenshot("1-menu");
  });

  test("text typed with the keyboard goes into an input field", STEP, async () => {
    await creator.tap("MenuCreateGame");
    await creator.waitFor("NameFieldGameCreate");
    await creator.tap("NameFieldGameCreate");
    const input = creator.page.locator("#entry");
    await input.waitFor({ state: "visible" });
    await creator.page.keyboard.press("Control+A");
    await creator.page.keyboard.type("Rita Ø");
    await creator.waitFor("NameFieldGameCreate", "Rita Ø");
    await creator.page.keyboard.press("Enter");
    await input.waitFor({ state: "hidden" });
    // The number fields bring up the keyboard of digits and a decimal separator.
    for (const [field, mode] of [["ParamRevealTimeControl", "decimal"], ["ParamMaxGameTimeControl", "decimal"],
      ["ParamGameRadiusControl", "decimal"], ["ParamHeadStartControl", "decimal"], ["NameFieldGameCreate", "text"]]) {
      await creator.tap(field);
      await input.waitFor({ state: "visible" });
      assert.equal(await input.evaluate((el) => el.inputMode), mode, field);
      await creator.page.keyboard.press("Enter");
      await input.waitFor({ state: "hidden" });
    }
    await creator.screenshot("2-create");
  });

  test("two browser pages and a headless player meet in the lobby and start the game", STEP, async () => {
    await creator.tap("MenuCreateLobby");
    await creator.waitFor("JoinCodeControl", "Code: K1");
    // The lobby shows the join link, and its QR code, for the server that served the page.
    const link = `https://${new URL(site.url).host}/?join=K1`;
    await creator.waitFor("JoinLinkControl", link);
    const qr = (await creator.drawList()).find((c) => c.op === "cells");
    assert.ok(qr && qr.columns >= 25 && qr.columns === qr.rows, "the QR code is drawn");
    assert.ok(near(qr.color, [0, 0, 0, 1]));
    // The join link takes the second page straight to joining, the code filled in.
    joiner = await Player.open(browser, `${site.url}/?join=K1`, "joiner");
    await joiner.waitFor("JoinCodeInputControl", "K1");
    await joiner.tap("MenuJoinGameWithCode");
    await joiner.waitFor("JoinCodeControl", "Code: K1");

    if (fs.existsSync(HEADLESS)) {
      headless = headlessPlayer(site.url, [
        "gps 55.6765 12.5690", "until menuStart/MenuJoinWithCode 30", "wait 1", "tap MenuJoinWithCode",
        "type JoinCodeInputControl K1", "tap MenuJoinGameWithCode", 'until JoinCodeControl "Code: K1" 30',
        "until CatchButton 90", "wait 2", "dump", "quit", ""].join("\n"));
      await creator.waitFor(`${LOBBY}PlayerButton3`, undefined, 30000);
    } else {
      console.log(`no ${HEADLESS}: the lobby has the two pages only (build the native tree first)`);
    }
    await creator.waitFor(`${LOBBY}PlayerButton2/Name`, "Player");
    await creator.screenshot("3-lobby");
    await creator.tap(`${LOBBY}PlayerButton2`);
    await creator.waitFor(`${LOBBY}PlayerButton2/Role`, "Outlaw");
    await creator.tap("StartButton");
    for (const p of [creator, joiner]) {
      await p.waitFor("CatchButton", undefined, 30000);
      assert.equal((await p.device()).scene, "GameScene");
    }
    if (headless) {
      const run = await headless.done;
      headless = null;
      assert.equal(run.code, 0, run.err);
      assert.match(run.out, /"scene":"GameScene"/);
    }
  });

  test("the game scene shows tiles, markers in the players' colours, the border and the timers", STEP, async () => {
    // More hunters round the square, so the Outlaw's map shows a real game.
    const game = site.backend.gameByKey("K1");
    for (const [i, [dLat, dLon]] of [[0.0012, -0.002], [-0.001, 0.0025], [0.0018, 0.0015]].entries()) {
      game.extra.push({ id: `extra-${i}`, playerName: Buffer.from(`Hunter ${i + 1}`).toString("base64"), colorIndex: 3 + i,
                        isOutlaw: 0, latitude: 55.6761 + dLat, longitude: 12.5683 + dLon, x: 0, y: 0, trace: [] });
    }
    // The Outlaw sees every player live.
    const deadline = Date.now() + 30000;
    let list = [];
    while (Date.now() < deadline) {
      list = await joiner.drawList();
      const markers = sprites(list).filter((s) => s.picture === "Sprites/bountyhunter" || s.picture === "Sprites/wanted");
      if (markers.length >= 5 && list.some((c) => c.op === "tile")) break;
      await joiner.page.waitForTimeout(200);
    }
    const markers = sprites(list).filter((s) => s.picture === "Sprites/bountyhunter" || s.picture === "Sprites/wanted");
    assert.ok(markers.length >= 5, `markers drawn: ${JSON.stringify(markers)}`);
    const colours = new Set(markers.map((m) => m.color.slice(0, 3).map((v) => v.toFixed(2)).join(",")));
    assert.ok(colours.size >= 4, `markers in several colours: ${[...colours]}`);
    assert.ok(markers.some((m) => m.color[0] < 0.05 && m.color[1] < 0.05 && m.color[2] < 0.05), "the Outlaw is black");
    const tiles = list.filter((c) => c.op === "tile");
    assert.ok(tiles.length > 0 && tiles.every((t) => t.url.startsWith(`${site.url}/tiles/`)));
    assert.ok(list.some((c) => c.op === "text" && c.text === "Test tiles"), "the attribution is shown");
    assert.ok(sprites(list, "Sprites/circle").length === 1, "the play-area border is drawn");
    // Tiles, not the plain ground, under the markers once they have loaded.
    await joiner.page.waitForFunction(() => {
      const c = document.getElementById("screen");
      const d = c.getContext("2d").getImageData(Math.round(c.width * 0.3), Math.round(c.height * 0.62), 1, 1).data;
      return !(Math.abs(d[0] - 232) < 3 && Math.abs(d[1] - 227) < 3 && Math.abs(d[2] - 214) < 3);
    }, null, { timeout: 10000 });
    const countdown = await joiner.waitFor("CountdownTimer/Countdown");
    assert.match(countdown.text, /\d/);
    assert.ok(await joiner.find("gameTimeBar"));
    await joiner.screenshot("4-game-outlaw");
    await creator.screenshot("4-game-hunter");
  });

  test("a pinch zooms the map, and so does the mouse wheel", STEP, async () => {
    // The play-area circle's size on screen grows as the camera closes in.
    const size = async () => sprites(await creator.drawList(), "Sprites/circle")[0].size[1];
    const before = await size();
    const [cx, cy] = await creator.toPage([540, 1300]);
    await creator.pinch([cx, cy], 60, 260);
    await creator.page.waitForTimeout(300);
    const zoomedIn = await size();
    assert.ok(zoomedIn > before * 1.1, `spread fingers zoom in: ${before} -> ${zoomedIn}`);
    await creator.page.mouse.move(cx, cy);
    for (let i = 0; i < 6; ++i) {
      await creator.page.mouse.wheel(0, 120);
      await creator.page.waitForTimeout(40);
    }
    await creator.page.waitForTimeout(400);
    const zoomedOut = await size();
    assert.ok(zoomedOut < zoomedIn * 0.9, `the wheel zooms out: ${zoomedIn} -> ${zoomedOut}`);
  });

  test("a hunter's ping shows on the map", STEP, async () => {
    const [x, y] = await creator.toPage([300, 1250]);
    await creator.page.touchscreen.tap(x, y);
    await creator.waitFor("pingButtons");
    await creator.tap("PingHere");
    // X closes the menu, and the lift of the finger that tapped it opens nothing.
    await creator.tap("PingClose");
    await creator.frames(5);
    assert.equal(await creator.find("pingButtons"), undefined, "the ping menu closed");
    const game = site.backend.gameByKey("K1");
    game.pings.push({ Id: "extra-0", pingId: "6c1f3a52-5c2e-4d59-9a51-0a3f5e2b7c10", pingType: 2,
                      created: new Date().toISOString(), x: 8, y: -6 });
    await creator.page.waitForFunction(() => window.pursuit.drawList().some((c) => c.op === "sprite" && c.picture === "Sprites/ping_here")
      && window.pursuit.drawList().some((c) => c.op === "sprite" && c.picture === "Sprites/ping_danger"), null, { timeout: 15000 });
    await creator.page.waitForTimeout(800);  // the icons rise into place
    await creator.screenshot("5-pings");
  });

  test("game over shows the winner, and the paths with the map", STEP, async () => {
    const game = site.backend.gameByKey("K1");
    // Every player walked a path; the Outlaw was caught.
    const all = [...game.players, ...game.extra];
    all.forEach((p, k) => {
      p.trace = Array.from({ length: 12 }, (_, i) => {
        const a = (i / 11) * Math.PI + k;
        return { x: 0, y: 0, latitude: 55.6761 + 0.002 * Math.sin(a) * (1 + k / 4), longitude: 12.5683 + 0.003 * Math.cos(a),
                 time: new Date(Date.now() - (12 - i) * 30000).toISOString() };
      });
    });
    // A hunter who walked back to where they began: a path whose ends coincide. One of the
    // listed hunters with no page, since a page's next report would lengthen its path.
    const looper = game.extra[0];
    looper.trace.push({ ...looper.trace[0], time: new Date().toISOString() });
    game.winner = "bountyHunter";
    game.winnerPlayer = Buffer.from("Hunter 1").toString("base64");
    for (const p of [creator, joiner]) await p.waitFor("GameOverPanel/WinnerTeamTxt", "Bounty Hunters", 20000);
    await joiner.screenshot("6-game-over");
    await joiner.tap("CloseResultsButton");
    await joiner.page.waitForFunction((n) => window.pursuit.drawList().filter((c) => c.op === "line").length >= n, all.length, { timeout: 15000 });
    const lines = (await joiner.drawList()).filter((c) => c.op === "line");
    assert.ok(lines.every((l) => l.points.length >= 4));
    await joiner.screenshot("7-paths");
    // The loop is drawn in its colour, like every other path.
    const loop = lines.find((l) => l.points[0] === l.points.at(-2) && l.points[1] === l.points.at(-1));
    assert.ok(loop, "no path ends where it began");
    const onLoop = [(loop.points[10] + loop.points[12]) / 2, (loop.points[11] + loop.points[13]) / 2];
    const seen = await joiner.pixel(onLoop);
    const drawn = loop.start.slice(0, 3).map((c) => Math.round(c * 255));
    assert.ok(seen.every((c, k) => Math.abs(c - drawn[k]) <= 40), `the loop's pixel is ${seen}, its colour ${drawn}`);
    // The hunter's Map and Results buttons open no ping menu over the map or the distances.
    for (const button of ["CloseResultsButton", "ResultsButton", "CloseResultsButton"]) {
      await creator.tap(button);
      await creator.frames(5);
      assert.equal(await creator.find("pingButtons"), undefined, `no ping menu after ${button}`);
    }
    assert.deepEqual([...creator.errors, ...joiner.errors], []);
  });

  test("the replay plays the paths back, and a tap on its time bar scrubs it", STEP, async () => {
    const players = site.backend.gameByKey("K1").players.length + site.backend.gameByKey("K1").extra.length;
    await joiner.tap("ResultsButton");
    await joiner.tap("ReplayButton");
    await joiner.tap("ReplayPause");
    const bar = await joiner.waitFor("ReplayTimeBar");
    const scrub = async (share) => {
      const [x, y] = await joiner.toPage([bar.rect[0] + share * bar.rect[2], bar.rect[1] + bar.rect[3] / 2]);
      await joiner.page.touchscreen.tap(x, y);
      await joiner.frames(3);
      const markers = sprites(await joiner.drawList()).filter((c) => /Sprites\/(wanted|bountyhunter)/.test(c.picture));
      return { clock: (await joiner.find("ReplayClock")).text, at: markers.map((m) => m.at || m.rect || m) };
    };
    // "m:ss / m:ss": the moment and the whole chase, in seconds.
    const seconds = (text) => text.split(" / ").map((t) => t.split(":").reduce((a, v) => 60 * a + Number(v), 0));
    // Twelve points 30 s apart, and the positions the page reported since: over 5:30.
    const early = await scrub(0.25);
    const [at, whole] = seconds(early.clock);
    assert.ok(whole >= 330 && whole < 400, early.clock);
    assert.ok(Math.abs(at - whole / 4) <= 2, early.clock);
    assert.equal(early.at.length, players);
    const late = await scrub(0.75);
    assert.ok(Math.abs(seconds(late.clock)[0] - (3 * whole) / 4) <= 2, late.clock);
    assert.notDeepEqual(late.at, early.at);
    const tails = (await joiner.drawList()).filter((c) => c.op === "line" && c.points.length >= 2);
    assert.ok(tails.length >= players, `${tails.length} lines`);
    await joiner.screenshot("7b-replay");
    await joiner.tap("Replay60x");
    const end = early.clock.split(" / ")[1];
    await joiner.waitFor("ReplayClock", `${end} / ${end}`, 20000);

    // Share: Chromium on Linux has no share sheet, so the result goes to the clipboard.
    await joiner.page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
    await joiner.tap("ResultsButton");
    await joiner.tap("ShareButton");
    await joiner.page.waitForFunction(() => PursuitHost.device.shared !== null, null, { timeout: 10000 });
    assert.equal(await joiner.page.evaluate(() => PursuitHost.device.shared), "copied");
    const copied = await joiner.page.evaluate(() => navigator.clipboard.readText());
    assert.match(copied, new RegExp(`^The Bounty Hunters won, the Outlaw caught by Hunter 1, after ${end}\\.\n`));
    // A line a player, then the link that shows this game over again, with its replay.
    const shared = copied.split("\n");
    assert.equal(shared.length, players + 2);
    assert.match(shared.at(-1), new RegExp(`^Replay: https://${new URL(site.url).host}/\\?watch=\\S+$`));
    assert.deepEqual(joiner.errors, []);
  });

  test("a tile refused at first is asked for again within seconds", STEP, async () => {
    // The creator's map stands still at game over; zooming far out asks for tiles of levels it
    // has not drawn, which the server refuses for now.
    site.backend.refuseTiles = true;
    const [cx, cy] = await creator.toPage([540, 1300]);
    await creator.page.mouse.move(cx, cy);
    for (let i = 0; i < 20; ++i) {
      await creator.page.mouse.wheel(0, 120);
      await creator.page.waitForTimeout(40);
    }
    await creator.page.waitForFunction(() => window.pursuit.tilesFailedInView() > 0, null, { timeout: 10000 });
    // Now the server has them (a game was made there a moment ago, say): every refused tile in
    // view is asked for again, and comes, well before the half minute the page once waited.
    site.backend.refuseTiles = false;
    await creator.page.waitForFunction(() => window.pursuit.tilesFailedInView() === 0, null, { timeout: 15000 });
  });

  test("a hidden page plays on at a frame a second without drawing", STEP, async () => {
    const page = await Player.open(browser, `${site.url}/`, "hidden");
    await page.waitFor("menuStart/MenuCreateGame");
    const setHidden = (hidden) => page.page.evaluate((h) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    await page.page.waitForTimeout(200);
    const before = (await page.device()).frame;
    const drawn = (await page.page.evaluate(() => window.pursuit.frameTimes())).length;
    await page.page.waitForTimeout(3200);
    const frames = (await page.device()).frame - before;
    assert.ok(frames >= 2 && frames <= 5, `${frames} frames in 3.2 s hidden`);
    assert.equal((await page.page.evaluate(() => window.pursuit.frameTimes())).length, drawn, "nothing drawn");
    await setHidden(false);
    await page.page.waitForTimeout(500);
    assert.ok((await page.device()).frame - before > frames + 10, "animation frames again once shown");
    await page.close();
  });

  test("the page takes its game down and starts a fresh one", STEP, async () => {
    const page = await Player.open(browser, `${site.url}/`, "restarted");
    await page.tap("MenuCreateGame");
    await page.waitFor("NameFieldGameCreate");
    const before = await page.device();
    const id = await page.page.evaluate(() => localStorage.getItem("pursuit.deviceId"));
    assert.equal(await page.page.evaluate(() => window.pursuit.restart()), true);
    await page.waitFor("menuStart/MenuCreateGame");
    const after = await page.device();
    assert.ok(after.frame < before.frame, "a new engine counts its frames afresh");
    assert.equal(await page.page.evaluate(() => localStorage.getItem("pursuit.deviceId")), id);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a refused location shows how to allow it, and allowing it later needs no reload", STEP, async () => {
    const refused = await Player.open(browser, `${site.url}/`, "refused", { ...PHONE, permissions: [] });
    await refused.waitFor("menuNoGPS", undefined, 20000);
    const device = await refused.device();
    assert.notEqual(device.location.status, "running");
    await refused.waitFor("menuNoGPS/LocationHelp", "set Location to Allow");
    await refused.screenshot("8-no-location");
    // The player allows location in the browser's settings and comes back to the page.
    await refused.page.context().grantPermissions(["geolocation"]);
    await refused.page.evaluate(() => dispatchEvent(new Event("focus")));
    await refused.page.waitForFunction(() => JSON.parse(window.pursuit.dump().split("\n")[0]).device.location.status === "running", null, { timeout: 15000 });
    await refused.tap("menuNoGPS/ButtonBack");
    await refused.waitFor("menuStart/MenuCreateGame");
    await refused.close();
  });
});
