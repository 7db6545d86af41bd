// Drives the game in a real Chromium page: reads window.pursuit's dump and draw list, taps
// controls by name as a finger would, keeps screenshots.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

export const SCREENSHOTS = process.env.PURSUIT_SCREENSHOTS ||
  path.resolve(path.dirname(new URL(import.meta.url).pathname), "../../../build-web/screenshots");

// Debian's chromium; playwright itself passes --no-sandbox, which root needs.
export function launch() {
  return chromium.launch({ executablePath: process.env.PURSUIT_CHROMIUM || "/usr/bin/chromium" });
}

// A browser of its own with a fresh profile that trusts pursuit-server's made certificate
// (startServer's spkiFlag), so that it caches what it gets as from any trusted server;
// Chromium takes that flag only with a profile folder of its own.
export async function launchTrusting(spkiFlag, options) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pursuit-chromium-"));
  const context = await chromium.launchPersistentContext(dir, {
    executablePath: process.env.PURSUIT_CHROMIUM || "/usr/bin/chromium", args: [spkiFlag], ...options });
  return { context, close: async () => { await context.close(); fs.rmSync(dir, { recursive: true, force: true }); } };
}

// A phone held upright, with touch and a granted position (Copenhagen's town hall square).
export const PHONE = {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
  geolocation: { latitude: 55.6761, longitude: 12.5683, accuracy: 5 }, permissions: ["geolocation"],
};

export class Player {
  constructor(page, label) {
    this.page = page;
    this.label = label;
    this.errors = [];
    page.on("pageerror", (e) => this.errors.push(e.message));
  }

  static async open(browser, url, label, options = PHONE) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    const p = new Player(page, label);
    await page.goto(url);
    await page.waitForFunction(() => window.pursuit && window.pursuit.started, null, { timeout: 15000 });
    return p;
  }

  async dump() {
    const text = await this.page.evaluate(() => window.pursuit.dump());
    return text.split("\n").filter(Boolean).map((l) => JSON.parse(l));
  }
  async device() { return (await this.dump())[0].device; }
  // Until the engine has run n more frames.
  async frames(n) {
    const start = (await this.device()).frame;
    await this.page.waitForFunction(([f, k]) => JSON.parse(window.pursuit.dump().split("\n")[0]).device.frame >= f + k, [start, n]);
  }
  async drawList() { return this.page.evaluate(() => window.pursuit.drawList()); }

  // The active object whose path ends with this name (or path of names), as the dump shows it.
  async find(name) {
    const all = await this.dump();
    return all.find((o) => o.path && o.active && (o.path === name || o.path.endsWith("/" + name)));
  }
  async waitFor(name, text = undefined, timeout = 20000) {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      last = await this.find(name);
      if (last && (text === undefined || (last.text || "").includes(text))) return last;
      await this.page.waitForTimeout(100);
    }
    throw new Error(`${this.label}: ${name}${text ? ` showing "${text}"` : ""} did not show in ${timeout} ms; last: ${JSON.stringify(last)}`);
  }

  // Engine pixels (origin bottom-left) to the page's CSS pixels, wherever the canvas lies.
  async toPage([x, y]) {
    return this.page.evaluate(([ex, ey]) => {
      const r = document.getElementById("screen").getBoundingClientRect();
      const k = Math.min(r.width / 1080, r.height / 1920);
      return [r.left + ex * k, r.bottom - ey * k];
    }, [x, y]);
  }
  async centreOf(name) {
    const o = await this.waitFor(name);
    if (!o.rect) throw new Error(`${name} has no rectangle on screen`);
    return this.toPage([o.rect[0] + o.rect[2] / 2, o.rect[1] + o.rect[3] / 2]);
  }
  async tap(name) {
    const [x, y] = await this.centreOf(name);
    await this.page.touchscreen.tap(x, y);
    await this.page.waitForTimeout(150);
  }

  // Two fingers through the DevTools protocol: from `from` px apart to `to` px apart.
  async pinch(centre, from, to, steps = 8) {
    const cdp = await this.page.context().newCDPSession(this.page);
    const points = (d) => [{ x: centre[0] - d / 2, y: centre[1], id: 1 }, { x: centre[0] + d / 2, y: centre[1], id: 2 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points(from) });
    for (let i = 1; i <= steps; ++i) {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points(from + ((to - from) * i) / steps) });
      await this.page.waitForTimeout(30);
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
  }

  // The canvas's colour at a point in engine pixels, [r, g, b] 0 to 255.
  async pixel([x, y]) {
    return this.page.evaluate(([ex, ey]) => {
      const c = document.getElementById("screen");
      const k = Math.min(c.width / 1080, c.height / 1920);
      const d = c.getContext("2d").getImageData(Math.round(ex * k), Math.round(c.height - ey * k), 1, 1).data;
      return [d[0], d[1], d[2]];
    }, [x, y]);
  }

  // Once the pictures in view have loaded, and the tiles too unless their server is silent.
  async screenshot(name) {
    await this.page.waitForFunction(() => window.pursuit.imagesLoading(false) === 0, null, { timeout: 10000 });
    await this.page.waitForFunction(() => window.pursuit.imagesLoading(true) === 0, null, { timeout: 3000 }).catch(() => {});
    await this.page.waitForTimeout(100);
    fs.mkdirSync(SCREENSHOTS, { recursive: true });
    const file = path.join(SCREENSHOTS, `${name}.png`);
    await this.page.screenshot({ path: file });
    return file;
  }

  async close() { await this.page.context().close(); }
}
