// The page as pursuit-server serves it over TLS (its self-signed certificate accepted, as a
// player accepts it once): two pages meet through the lobby's join link and start a game on
// the real backend. The map's tiles come through pursuit-server from an upstream on loopback
// that counts its fetches and wants an API key, which the pages never see.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import zlib from "node:zlib";
import { launch, PHONE, Player } from "./page_driver.mjs";
import { SERVER, startServer } from "./pursuit_server.mjs";

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../..");
const SITE = process.env.PURSUIT_SITE || path.join(ROOT, "build-web/site");
const LOBBY = "MenuCanvas/MenuGroup/menuLobbyJoin/PlayersJoined/";
const STEP = { timeout: 90000 };

const TILE_KEY = "browser-Key_7";
const TILE_COLOUR = [40, 120, 200];

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

// A 256-pixel square PNG of one colour.
function solidPng([r, g, b]) {
  const chunk = (type, data) => {
    const typed = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const out = Buffer.alloc(8 + typed.length);
    out.writeUInt32BE(data.length, 0);
    typed.copy(out, 4);
    out.writeUInt32BE(crc32(typed), 4 + typed.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(256, 0);
  header.writeUInt32BE(256, 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  const row = Buffer.alloc(1 + 256 * 3);
  for (let i = 0; i < 256; ++i) row.set([r, g, b], 1 + 3 * i);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(Array(256).fill(row)))), chunk("IEND", Buffer.alloc(0))]);
}

// The operator's tile service: counts its fetches by tile, and what they sent.
function startUpstream() {
  const png = solidPng(TILE_COLOUR);
  const upstream = { fetches: new Map(), agents: new Set(), keys: new Set() };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://upstream");
    const tile = url.pathname.match(/^\/t\/(\d+)\/(\d+)\/(\d+)\.png$/);
    if (!tile) { res.writeHead(404); res.end(); return; }
    upstream.fetches.set(tile[0], (upstream.fetches.get(tile[0]) || 0) + 1);
    upstream.agents.add(req.headers["user-agent"]);
    upstream.keys.add(url.searchParams.get("key"));
    res.writeHead(200, { "content-type": "image/png", "cache-control": "max-age=3600" });
    res.end(png);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    upstream.template = `http://127.0.0.1:${server.address().port}/t/{z}/{x}/{y}.png?key={key}`;
    upstream.stop = () => server.close();
    resolve(upstream);
  }));
}

describe("the page on pursuit-server", { skip: !fs.existsSync(SERVER) && `no ${SERVER}` }, () => {
  let upstream, server, browser;
  const secure = { ...PHONE, ignoreHTTPSErrors: true };

  before(async () => {
    upstream = await startUpstream();
    server = await startServer(SITE, {}, (settings) => {
      settings.tiles.upstream = { ...settings.tiles.upstream, urlTemplate: upstream.template,
        apiKey: TILE_KEY, contact: "ops@pursuit.example", attribution: "Test upstream tiles" };
    });
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) server.stop();
    if (upstream) upstream.stop();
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
    const tileAnswers = [];
    joiner.page.on("response", (r) => { if (r.url().includes("/tiles/")) tileAnswers.push(`${r.status()} ${r.url().slice(-24)}`); });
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
    // The map's tiles come from pursuit-server, and the upstream's colour shows inside the play
    // area, away from the markers and the screen's edges, under the circle's faint red.
    const list = await joiner.drawList();
    const tiles = list.filter((c) => c.op === "tile");
    assert.ok(tiles.length > 0, "tiles are asked for");
    for (const t of tiles) assert.ok(t.url.startsWith("/tiles/"), t.url);  // on the page's own origin
    assert.ok(list.some((c) => c.op === "text" && c.text === "Test upstream tiles"), "the upstream's attribution");
    const near = ([r, g, b]) => Math.abs(r - 49) < 12 && Math.abs(g - 115) < 12 && Math.abs(b - 191) < 12;
    // Once the large role notice of the start has gone.
    for (let i = 0; i < 200 && (await joiner.find("Notices/RoleIntroText")); ++i) await joiner.page.waitForTimeout(100);
    // A tile refused before its game existed is asked for again after the page's 30 s.
    let shown = await joiner.pixel([400, 1450]);
    for (let i = 0; i < 400 && !near(shown); ++i) {
      await joiner.page.waitForTimeout(100);
      shown = await joiner.pixel([400, 1450]);
    }
    assert.ok(near(shown), `the upstream's tile colour: ${shown}; fetched ${[...upstream.fetches.keys()]}; answered ${tileAnswers}; ${server.log()}`);
    // Both phones drew the same tiles, each fetched upstream once, with the key and the operator's
    // contact; the page's configuration names the server's tiles and holds no key.
    assert.ok(upstream.fetches.size > 0);
    for (const [tile, n] of upstream.fetches) assert.equal(n, 1, tile);
    assert.deepEqual([...upstream.keys], [TILE_KEY]);
    assert.deepEqual([...upstream.agents], ["Pursuit/1 pursuit-server (the Pursuit chase game; contact: ops@pursuit.example)"]);
    const config = await joiner.page.evaluate(() => fetch("/client.json").then((r) => r.text()));
    assert.equal(JSON.parse(config).map.urlTemplate, "/tiles/{z}/{x}/{y}.png");
    assert.ok(!config.includes(TILE_KEY));
    await joiner.screenshot("9-server-game");
    assert.deepEqual([...creator.errors, ...joiner.errors], []);
  });
});
