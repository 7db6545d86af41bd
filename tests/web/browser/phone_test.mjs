// A new player's first minutes on phones of two sizes: a lobby of a full game fits the screen
// with nothing covering anything, a phone held sideways is asked to turn upright, and a desktop
// window wider than tall keeps the portrait layout at a readable size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { launch, PHONE, Player } from "./page_driver.mjs";
import { startSite } from "./site_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const LOBBY = "MenuCanvas/MenuGroup/menuLobbyJoin/";
const STEP = { timeout: 60000 };
const UPRIGHT = "Turn your phone upright";

// An engine rectangle [x, y, w, h] (origin bottom-left) as the page's CSS box.
async function pageBox(player, name) {
  const o = await player.waitFor(name);
  assert.ok(o.rect, `${name} has a rectangle`);
  const [x0, y0] = await player.toPage([o.rect[0], o.rect[1] + o.rect[3]]);
  const [x1, y1] = await player.toPage([o.rect[0] + o.rect[2], o.rect[1]]);
  return { name, left: x0, top: y0, right: x1, bottom: y1 };
}
const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
  Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;

describe("on a phone", () => {
  let site, browser;
  before(async () => {
    site = await startSite(SITE);
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (site) await site.close();
  });

  for (const [width, height] of [[412, 915], [360, 640]]) {
    test(`a lobby of eight players fits ${width} x ${height}, nothing covering anything`, STEP, async () => {
      const p = await Player.open(browser, `${site.url}/`, `lobby ${width}`, { ...PHONE, viewport: { width, height } });
      await p.tap("MenuCreateGame");
      await p.tap("MenuCreateLobby");
      const key = (await p.waitFor("JoinCodeControl", "Code: K")).text.slice(6);
      const game = site.backend.gameByKey(key);
      for (let i = 1; i < 8; ++i) {
        game.players.push({ id: `extra-${i}`, playerName: Buffer.from(`Hunter ${i}`).toString("base64"), colorIndex: i,
                            isOutlaw: i === 5 ? 1 : 0, x: 0, y: 0, latitude: 0, longitude: 0, trace: [] });
      }
      await p.waitFor(`${LOBBY}PlayersJoined/PlayerButton8/Name`, "Hunter 7");
      await p.waitFor(`${LOBBY}PlayersJoined/PlayerButton6/Role`, "Outlaw");
      const names = ["JoinCodeControl", "ClickToSelectOutLawTxt", "JoinLinkControl", "JoinQrPanel", "StartButton",
        "ButtonBackFromLobby", ...Array.from({ length: 8 }, (_, i) => `PlayersJoined/PlayerButton${i + 1}`)];
      const boxes = [];
      for (const n of names) boxes.push(await pageBox(p, LOBBY + n));
      for (const b of boxes) {
        assert.ok(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height, `${b.name} on screen: ${JSON.stringify(b)}`);
        for (const o of boxes) if (o !== b) assert.ok(!overlap(b, o), `${b.name} and ${o.name} overlap`);
      }
      await p.screenshot(`phone-lobby-${width}x${height}`);
      assert.deepEqual(p.errors, []);
      await p.close();
    });
  }

  test("a phone held sideways is asked to turn upright, and plays on once it is", STEP, async () => {
    const p = await Player.open(browser, `${site.url}/`, "sideways");
    await p.waitFor("menuStart/MenuCreateGame");
    const topAtCentre = () => p.page.evaluate(() => {
      const e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
      return e && (e.id || e.tagName);
    });
    const notice = p.page.getByText(UPRIGHT, { exact: true });
    assert.equal(await notice.isVisible(), false, "upright: no notice");
    await p.page.setViewportSize({ width: 915, height: 412 });
    await notice.waitFor({ state: "visible" });
    assert.equal(await topAtCentre(), "upright", "the notice covers the game");
    await p.screenshot("phone-sideways");
    await p.page.setViewportSize({ width: 412, height: 915 });
    await notice.waitFor({ state: "hidden" });
    assert.equal(await topAtCentre(), "screen");
    await p.frames(3);  // laid out again for the upright screen
    await p.tap("MenuCreateGame");
    await p.waitFor("NameFieldGameCreate");
    assert.deepEqual(p.errors, []);
    await p.close();
  });

  test("a desktop window wider than tall shows the portrait layout centred, at a readable size", STEP, async () => {
    const p = await Player.open(browser, `${site.url}/`, "desktop", {
      viewport: { width: 1280, height: 720 }, geolocation: PHONE.geolocation, permissions: ["geolocation"] });
    await p.waitFor("menuStart/MenuCreateGame");
    assert.equal(await p.page.getByText(UPRIGHT, { exact: true }).isVisible(), false, "no notice on a desktop");
    const canvas = await p.page.locator("#screen").boundingBox();
    // 720 px high at 1080 x 1920's shape: 405 px wide, in the middle.
    assert.ok(Math.abs(canvas.height - 720) < 1 && Math.abs(canvas.width - 405) < 1, JSON.stringify(canvas));
    assert.ok(Math.abs(canvas.x - (1280 - 405) / 2) < 1, JSON.stringify(canvas));
    const [w, h] = await p.page.evaluate(() => PursuitHost.canvas.size());
    assert.ok(Math.abs(w - 1080) < 1 && Math.abs(h - 1920) < 1, `the engine's screen ${w} x ${h}`);
    // A button of 120 engine pixels is 45 CSS pixels high here.
    const b = await pageBox(p, "menuStart/MenuCreateGame");
    assert.ok(b.bottom - b.top > 44, JSON.stringify(b));
    const [bx, by] = await p.centreOf("MenuCreateGame");
    assert.ok(bx > canvas.x && bx < canvas.x + canvas.width, `the button inside the canvas: ${bx}`);
    await p.page.mouse.click(bx, by);
    await p.waitFor("NameFieldGameCreate");
    // The typing box lies over its field, inside the centred canvas.
    const [fx, fy] = await p.centreOf("NameFieldGameCreate");
    await p.page.mouse.click(fx, fy);
    const entry = await p.page.locator("#entry").boundingBox();
    assert.ok(entry.x >= canvas.x - 1 && entry.x + entry.width <= canvas.x + canvas.width + 1, JSON.stringify(entry));
    assert.ok(entry.y < fy && entry.y + entry.height > fy, JSON.stringify(entry));
    await p.screenshot("desktop-wide");
    assert.deepEqual(p.errors, []);
    await p.close();
  });
});
