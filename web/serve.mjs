// Serves the browser build on 127.0.0.1: the built files of build-web/, the
// pages of web/, and the few answers the platform check asks for
// (check/reply.json, POST check/echo). Files go out compressed when the
// browser accepts it, but for those already compressed (Opus, WOFF2, PNG):
// with Brotli where the build wrote FILE.br beside the file
// (web/precompress.py), else with gzip (made once per file and kept).
// Every file may be kept by the browser and is checked again on
// each use (no-cache with an ETag: an unchanged file is a 304, a new build
// is seen at once, and the back-forward cache is allowed, as no-store would
// not). Usage: node web/serve.mjs BUILD_DIR [PORT] (0: any free port);
// prints "serving http://127.0.0.1:PORT/" once listening.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import crypto from "node:crypto";
import { fileURLToPath } from "node:url";

const webDir = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(process.argv[2] || path.join(webDir, "..", "build-web"));
const port = Number(process.argv[3] || 8080);
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
                ".json": "application/json", ".data": "application/octet-stream", ".png": "image/png",
                ".woff2": "font/woff2", ".opus": "audio/ogg", ".svg": "image/svg+xml",
                ".webmanifest": "application/manifest+json" };
const compressed = new Set(["audio/ogg", "font/woff2", "image/png"]);

// The gzip form of each file's content, by its ETag (a build has few files).
const gzipped = new Map();

// The file's Brotli form written by the build, when it is at least as new
// as the file.
function brotliOf(file) {
  try {
    const packed = fs.statSync(file + ".br");
    if (packed.isFile() && packed.mtimeMs >= fs.statSync(file).mtimeMs) return fs.readFileSync(file + ".br");
  } catch {}
  return null;
}

// Answers (not files) are never kept; files are kept and checked again.
function send(req, res, status, type, body, { keep = false, file = null } = {}) {
  const headers = { "Content-Type": type, "Cache-Control": keep ? "no-cache" : "no-cache, max-age=0" };
  let etag = null;
  if (keep && status === 200) {
    etag = '"' + crypto.createHash("sha1").update(body).digest("base64url") + '"';
    headers.ETag = etag;
    if ((req.headers["if-none-match"] || "").split(/\s*,\s*/).includes(etag)) {
      res.writeHead(304, headers);
      return res.end();
    }
  }
  const accepts = req.headers["accept-encoding"] || "";
  if (body.length > 512 && !compressed.has(type)) {
    headers.Vary = "Accept-Encoding";
    const br = file && /\bbr\b/.test(accepts) ? brotliOf(file) : null;
    if (br) {
      headers["Content-Encoding"] = "br";
      body = br;
    } else if (/\bgzip\b/.test(accepts)) {
      headers["Content-Encoding"] = "gzip";
      let packed = etag && gzipped.get(etag);
      if (!packed) {
        packed = zlib.gzipSync(body, { level: 9 });
        if (etag) gzipped.set(etag, packed);
      }
      body = packed;
    }
  }
  headers["Content-Length"] = body.length;
  res.writeHead(status, headers);
  res.end(body);
}

// A path below one of the two folders, never outside them.
function findFile(urlPath) {
  let rel;
  try { rel = decodeURIComponent(urlPath); } catch { return null; }
  if (rel.endsWith("/")) rel += "index.html";
  for (const root of [buildDir, webDir]) {
    const file = path.resolve(root, "." + rel);
    if (!file.startsWith(root + path.sep)) continue;
    if (fs.existsSync(file) && fs.statSync(file).isFile()) return file;
  }
  return null;
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  if (url.pathname === "/check/reply.json")
    return send(req, res, 200, types[".json"], Buffer.from(JSON.stringify({ greeting: "こんにちは", n: 42 })));
  if (url.pathname === "/check/echo" && req.method === "POST") {
    const parts = [];
    req.on("data", (c) => parts.push(c));
    req.on("end", () => send(req, res, 200, "text/plain; charset=utf-8",
                             Buffer.from("echo: " + Buffer.concat(parts).toString("utf8") + " (" + (req.headers["content-type"] || "") + ")")));
    return;
  }
  const file = req.method === "GET" ? findFile(url.pathname) : null;
  if (!file || url.pathname.includes("node_modules")) return send(req, res, 404, "text/plain", Buffer.from("not found"));
  send(req, res, 200, types[path.extname(file)] || "application/octet-stream", fs.readFileSync(file), { keep: true, file });
});

server.listen(port, "127.0.0.1", () => {
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
});
