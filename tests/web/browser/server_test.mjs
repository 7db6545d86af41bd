// The page as pursuit-server serves it over TLS (its self-signed certificate accepted, as a
// player accepts it once): two pages meet through the lobby's join link and start a game on
// the real backend. No tile server answers here, so the map is the plain ground.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { launch, PHONE, Player } from "./page_driver.mjs";
import { SERVER, startServer } from "./pursuit_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const LOBBY = "MenuCanvas/MenuGroup/menuLobbyJoin/PlayersJoined/";
const STEP = { timeout: 90000 };

describe("the page on pursuit-server", { skip: !fs.existsSync(SERVER) && `no ${SERVER}` }, () => {
  let server, browser;
  const secure = { ...PHONE, ignoreHTTPSErrors: true };

  before(async () => {
    server = await startServer(SITE);
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) server.stop();
  });

  test("two pages join by the lobby's link and start a game", STEP, async () => {
    const creator = await Player.open(browser, `${server.url}/`, "creator", secure);
    await creator.tap("MenuCreateGame");
    await creator.tap("MenuCreateLobby");
    let key = "";
    for (let i = 0; i < 100 && !key; ++i) {
      const shown = (await creator.waitFor("JoinCodeControl", "Code: ")).text;
      key = /^Code: [A-Za-z0-9-]+$/.test(shown) ? shown.slice(6) : "";
      if (!key) await creator.page.waitForTimeout(100);
    }
    assert.ok(key, "the lobby shows the game's code");
    const link = (await creator.waitFor("JoinLinkControl", `${server.url}/?join=`)).text;
    assert.equal(link, `${server.url}/?join=${encodeURIComponent(key)}`);

    const joiner = await Player.open(browser, link, "joiner", {
      ...secure, geolocation: { latitude: 55.6764, longitude: 12.5688, accuracy: 5 } });
    await joiner.waitFor("JoinCodeInputControl", key);
    await joiner.tap("MenuJoinGameWithCode");
    await joiner.waitFor("JoinCodeControl", `Code: ${key}`);

    await creator.waitFor(`${LOBBY}PlayerButton2/Name`, "Player", 30000);
    await creator.tap(`${LOBBY}PlayerButton2`);
    await creator.waitFor(`${LOBBY}PlayerButton2/Role`, "Outlaw");
    await creator.tap("StartButton");
    for (const p of [creator, joiner]) {
      await p.waitFor("CatchButton", undefined, 30000);
      assert.equal((await p.device()).scene, "GameScene");
    }
    // The Outlaw sees both markers, the creator's red one 33 m south-west of its own black one
    // at the centre, once the camera has glided in from where the game's first frame put it.
    const markers = () => joiner.page.evaluate(() => window.pursuit.drawList().filter((c) => c.op === "sprite" &&
      (c.picture === "Sprites/wanted" || c.picture === "Sprites/bountyhunter")));
    const offsetNow = async () => {
      const m = await markers();
      const own = m.find((c) => c.color[0] < 0.05);
      const other = m.find((c) => c.color[0] > 0.9);
      return own && other ? [other.at[0] - own.at[0], other.at[1] - own.at[1]] : null;
    };
    let offset = null;
    for (let i = 0; i < 60 && !offset; ++i) {
      const a = await offsetNow();
      await joiner.page.waitForTimeout(300);
      const b = await offsetNow();
      if (a && b && Math.hypot(b[0] - a[0], b[1] - a[1]) < 1 && Math.hypot(...b) < 400) offset = b;
    }
    assert.ok(offset, "both markers at rest, close together");
    assert.ok(offset[0] < -20 && offset[1] < -20, `south-west: ${offset}`);
    // With no tile server the map is the plain ground.
    const list = await joiner.drawList();
    assert.ok(list.some((c) => c.op === "tile"), "tiles are asked for");
    // Inside the play area, away from the markers and the screen's edges: the ground (232, 227,
    // 214) under the circle's faint red, once the large role notice of the start has gone.
    for (let i = 0; i < 200 && (await joiner.find("Notices/RoleIntroText")); ++i) await joiner.page.waitForTimeout(100);
    const [r, g, b] = await joiner.pixel([400, 1450]);
    assert.ok(Math.abs(r - 233) < 5 && Math.abs(g - 219) < 5 && Math.abs(b - 206) < 5, `ground ${r},${g},${b}`);
    await joiner.screenshot("9-server-game");
    assert.deepEqual([...creator.errors, ...joiner.errors], []);
  });
});
