-- wrk over the real players of running games: PLAYERS names the file `pursuit-load
-- --save-players` wrote (game id, player id, centre latitude and longitude a line), REQUEST is
-- "report" (a position report at the game's centre, sendPlayerData) or "state" (the game state,
-- getPlayerData without paths), with the paths and keys of config/client.json. Every answer that
-- is not 2xx is counted and printed at the end; wrk's own summary counts only 4xx and 5xx as
-- errors, and a refused report (409) is cheap enough to flatter the figure.
local players = {}
for line in io.lines(os.getenv("PLAYERS")) do
  local game, id, lat, lon = line:match("^(%S+) (%S+) (%S+) (%S+)$")
  if game then players[#players + 1] = {game = game, id = id, lat = lat, lon = lon} end
end
assert(#players > 0, "no players in " .. tostring(os.getenv("PLAYERS")))
local kind = os.getenv("REQUEST") or "report"
assert(kind == "report" or kind == "state", "REQUEST is report or state")

local threads = {}
function setup(thread)
  thread:set("first", #threads)
  threads[#threads + 1] = thread
end

-- Per thread; globals, so that done() can read them through thread:get.
next_player = 0
not2xx = 0
function init(args)
  next_player = first
end

function request()
  next_player = next_player % #players + 1
  local p = players[next_player]
  if kind == "report" then
    return wrk.format("GET", "/api/SendPlayerData?id=" .. p.id .. "&x=0&y=0&latitude=" .. p.lat ..
      "&longitude=" .. p.lon .. "&extra0=0&extra1=0&gameId=" .. p.game)
  end
  return wrk.format("GET", "/api/GetPlayerData?gameId=" .. p.game .. "&trace=0")
end

function response(status, headers, body)
  if status < 200 or status > 299 then not2xx = not2xx + 1 end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("not2xx") end
  io.write(string.format("answers not 2xx: %d of %d%s\n", total, summary.requests,
    total > 0 and " (NOT valid: every answer must be 2xx)" or ""))
end
