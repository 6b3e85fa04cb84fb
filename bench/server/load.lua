-- wrk script: a mix of score reports and leaderboard reads by signed-in players.
--
--   wrk -s bench/server/load.lua URL -- TOKENS [WRITE_SHARE] [HOST:PORT,HOST:PORT...]
--
-- TOKENS: "player token" lines (bench/server/slclient.py tokens). WRITE_SHARE:
-- the share of requests that are score reports (default 0.5). With a list of
-- addresses the threads are dealt out over them in turn (several server
-- instances behind no balancer). Every report has a fresh key and a total one
-- above the player's previous one, so it is plausible and moves the player up.
-- done() prints one line of JSON for the run script.

local tokens_file, write_share, targets = nil, 0.5, nil
local thread_count = 0

function setup(thread)
  thread_count = thread_count + 1
  thread:set("id", thread_count)
  if targets == nil then
    targets = {}
    local list = os.getenv("SL_TARGETS") or ""
    for host, port in list:gmatch("([^,:]+):(%d+)") do
      local addrs = wrk.lookup(host, port)
      targets[#targets + 1] = addrs[1]
    end
  end
  if #targets > 0 then
    thread.addr = targets[(thread_count - 1) % #targets + 1]
  end
end

local players = {}
local totals = {}
local cursor = 0
local serial = 0
local stamp = 0

function init(args)
  tokens_file = args[1] or error("usage: -- TOKENS [WRITE_SHARE]")
  write_share = tonumber(args[2] or "0.5")
  local threads = tonumber(os.getenv("SL_THREADS") or "1")
  local n = 0
  for line in io.lines(tokens_file) do
    local player, token = line:match("^(%d+) (%S+)")
    if player then
      n = n + 1
      -- Each thread takes its own players, so one player's reports stay in order.
      if (n - 1) % threads == id - 1 then
        players[#players + 1] = { player = player, auth = "Bearer " .. token }
        totals[#players] = 0
      end
    end
  end
  if #players == 0 then error("no tokens for thread " .. id .. " in " .. tokens_file) end
  math.randomseed(id * 7919)
  stamp = string.format("%08x%04x", os.time(), id)
end

function request()
  cursor = cursor % #players + 1
  local p = players[cursor]
  if math.random() < write_share then
    totals[cursor] = totals[cursor] + 1
    serial = serial + 1
    local body = string.format('{"player":%s,"reports":[{"key":"w%s-%010d","total":%d,"time":%d}]}',
      p.player, stamp, serial, totals[cursor], os.time() * 1000)
    return wrk.format("POST", "/v1/scores",
      { ["Authorization"] = p.auth, ["Content-Type"] = "application/json" }, body)
  end
  return wrk.format("GET", "/v1/leaderboard?top=10&around=2", { ["Authorization"] = p.auth })
end

function done(summary, latency, requests)
  local errors = summary.errors
  io.write(string.format(
    '{"requests":%d,"seconds":%.3f,"rps":%.1f,"p50_ms":%.3f,"p90_ms":%.3f,"p99_ms":%.3f,"max_ms":%.3f,' ..
    '"non2xx":%d,"connect_errors":%d,"read_errors":%d,"write_errors":%d,"timeouts":%d}\n',
    summary.requests, summary.duration / 1e6, summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(90) / 1000, latency:percentile(99) / 1000,
    latency.max / 1000, errors.status, errors.connect, errors.read, errors.write, errors.timeout))
end
