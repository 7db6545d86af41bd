// The test's web server on 127.0.0.1: the built site, map tiles it draws itself, and an
// in-memory backend answering the configured functions, which a test can also script (more
// players, bombs, pings, a winner) to show what the real backend would send. Used until the
// browser tests run against pursuit-server.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".json": "application/json", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
};

// A street-map-like tile: blocks, two streets and its own address, so a screenshot shows
// where each tile lies.
function tileSvg(z, x, y) {
  const hue = (x * 37 + y * 61) % 360;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
<rect width="256" height="256" fill="hsl(${hue},25%,88%)"/>
<rect x="0" y="118" width="256" height="20" fill="#fff"/><rect x="118" y="0" width="20" height="256" fill="#fff"/>
<rect x="20" y="20" width="80" height="80" fill="hsl(${hue},20%,78%)"/><rect x="156" y="156" width="80" height="80" fill="#b9d9a5"/>
<rect x="0.5" y="0.5" width="255" height="255" fill="none" stroke="#999" stroke-dasharray="4 4"/>
<text x="128" y="200" font-family="sans-serif" font-size="18" text-anchor="middle" fill="#555">${z}/${x}/${y}</text></svg>`;
}

function gameClock(date) {
  let h = date.getUTCHours();
  const ampm = h >= 12 ? "PM" : "AM";
  h = h % 12 || 12;
  const two = (n) => String(n).padStart(2, "0");
  return `${date.getUTCMonth() + 1}/${date.getUTCDate()}/${date.getUTCFullYear()} ${h}:${two(date.getUTCMinutes())}:${two(date.getUTCSeconds())} ${ampm}`;
}

export class Backend {
  constructor() {
    this.games = new Map();  // by id
    this.log = [];
    this.refuseTiles = false;  // while set, every tile answers 404
  }
  gameByKey(key) {
    return [...this.games.values()].find((g) => g.key === key);
  }
  handle(fn, q, body) {
    const g = this.games.get(q.gameId);
    switch (fn) {
      case "CheckValidVersion": return { forceUpdate: false };
      case "CreateNewGame": {
        const n = this.games.size + 1;
        const params = body ? JSON.parse(body) : {};
        const game = { id: `g${n}`, key: `K${n}`, createdBy: q.playerId, params, players: [], status: 0,
                       started: null, items: [], pings: [], winner: null, winnerPlayer: null, extra: [] };
        this.games.set(game.id, game);
        return { gameId: game.id, gameKey: game.key, result: true };
      }
      case "JoinGame": {
        const b = JSON.parse(body || "{}");
        const game = this.gameByKey(q.gameKey);
        if (!game) return { result: 0 };
        if (!game.players.some((p) => p.id === b.PlayerID)) {
          game.players.push({ id: b.PlayerID, playerName: b.PlayerName, colorIndex: game.players.length,
                              isOutlaw: 0, x: 0, y: 0, latitude: 0, longitude: 0, trace: [] });
        }
        return { createdBy: game.createdBy, gameId: game.id, gameKey: game.key, result: 1 };
      }
      case "GetPlayersInGame":
        if (!g) return "";
        return { playerIds: g.players.map((p) => ({ colorIndex: p.colorIndex, playerId: p.id, playerName: p.playerName, isOutlaw: p.isOutlaw })) };
      case "GetGameStatus": return g ? String(g.status) : "";
      case "SendSetOutlaw":
        if (g) for (const p of g.players) p.isOutlaw = p.id === q.playerId ? 1 : 0;
        return "";
      case "SendUpdateGameStatus":
        if (g && q.playerId === g.createdBy) {
          g.status = Number(q.status);
          if (g.status === 1) g.started = new Date();
        }
        return "";
      case "GetParameters": return g ? g.params : "";
      case "SendPlayerData": {
        const p = g && g.players.find((m) => m.id === q.id);
        if (p) {
          Object.assign(p, { x: Number(q.x), y: Number(q.y), latitude: Number(q.latitude), longitude: Number(q.longitude) });
          p.trace.push({ x: p.x, y: p.y, latitude: p.latitude, longitude: p.longitude, time: new Date().toISOString() });
        }
        return "";
      }
      case "GetPlayerData": {
        if (!g) return "";
        const withTrace = q.trace === "1";
        const all = [...g.players, ...g.extra].map((p) => ({
          id: p.id, playerName: p.playerName, x: p.x, y: p.y, latitude: p.latitude, longitude: p.longitude,
          trace: withTrace ? p.trace : [], traceLength: withTrace ? 100 * p.trace.length : 0,
          playertype: p.isOutlaw ? 1 : 0, outOfBounds: 0, direction: 0, speed: 0, colorIndex: p.colorIndex, isDead: 0,
        }));
        return {
          Players: all,
          centerLatitude: Number(g.params.paramCenterLat || 0), centerLongitude: Number(g.params.paramCenterLong || 0),
          centerX: Number(g.params.paramCenterX || 0), centerY: Number(g.params.paramCenterY || 0),
          gameStarted: g.started ? gameClock(g.started) : null,
          gameWinnerTeam: g.winner, gameWinnerPlayer: g.winnerPlayer,
        };
      }
      case "GetItems": return g ? g.items : [];
      case "GetPings": return g ? g.pings : [];
      case "SendSetPing":
        if (g) g.pings.push({ Id: q.playerId, pingId: crypto.randomUUID(), pingType: Number(q.pingType),
                              created: new Date().toISOString(), x: Number(q.x), y: Number(q.y) });
        return "";
      case "GetNearbyGames": return { games: [] };
      case "GetStats": return { playedBountyHunter: 3, playedOutlaw: 1, wonBounterHunter: 2, wonOutlaw: 1, metersTraveled: 4200 };
      case "TryCatch": return { found: false };
      default: return "";  // the latest joined game, leaving, items used, the following game
    }
  }
}

export function startSite(siteDir) {
  const backend = new Backend();
  let origin = "";
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, origin);
    let body = "";
    req.on("data", (c) => { body += c; });
    req.on("end", () => {
      const api = url.pathname.match(/^\/api\/(\w+)$/);
      if (api) {
        const q = Object.fromEntries(url.searchParams);
        backend.log.push({ fn: api[1], q, body });
        const answer = backend.handle(api[1], q, body);
        res.writeHead(200, { "content-type": "application/json" });
        res.end(typeof answer === "string" && answer === "" ? "" : JSON.stringify(answer));
        return;
      }
      // Answers for the HTTP client's outcomes: an error status, a slow answer, one cut short.
      const status = url.pathname.match(/^\/test\/status\/(\d+)$/);
      if (status) {
        res.writeHead(Number(status[1]), { "content-type": "text/plain" });
        res.end(`status ${status[1]}: ${req.method} ${body}`);
        return;
      }
      if (url.pathname === "/test/slow") {
        setTimeout(() => { res.writeHead(200); res.end("late"); }, 3000);
        return;
      }
      if (url.pathname === "/test/cut") {
        res.writeHead(200, { "content-type": "text/plain", "content-length": "1000" });
        res.write("only part of it");
        setTimeout(() => res.destroy(), 50);
        return;
      }
      const tile = url.pathname.match(/^\/tiles\/(\d+)\/(\d+)\/(\d+)\.svg$/);
      if (tile && backend.refuseTiles) {
        res.writeHead(404);
        res.end();
        return;
      }
      if (tile) {
        res.writeHead(200, { "content-type": TYPES[".svg"] });
        res.end(tileSvg(...tile.slice(1)));
        return;
      }
      if (url.pathname === "/client.json") {
        // The shipped configuration, with tiles from this server.
        const config = JSON.parse(fs.readFileSync(path.join(siteDir, "client.json"), "utf8"));
        config.map.urlTemplate = `${origin}/tiles/{z}/{x}/{y}.svg`;
        config.map.attribution = "Test tiles";
        res.writeHead(200, { "content-type": TYPES[".json"] });
        res.end(JSON.stringify(config));
        return;
      }
      const file = path.join(siteDir, path.normalize(url.pathname === "/" ? "/index.html" : url.pathname));
      if (!file.startsWith(siteDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { "content-type": TYPES[path.extname(file)] || "application/octet-stream" });
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      origin = `http://127.0.0.1:${server.address().port}`;
      resolve({ url: origin, backend, close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }) });
    });
  });
}
