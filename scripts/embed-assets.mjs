#!/usr/bin/env node
// Turns the user interface's build output into one C++ source file, so that the
// executable carries every file brotli-compressed and never reads one from disk.
//
//   node scripts/embed-assets.mjs <dist folder> <output .cpp> [--function <name>]
//
// Each file becomes a record keyed "/" + its path relative to the folder. Every
// JavaScript file also contributes the SHA-256 source of the security policy
// ("'sha256-<base64>'"), ordered by file name without regard to case so that the
// list does not change with the file system's listing order.
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, renameSync, statSync, writeFileSync } from "node:fs";
import { basename, dirname, extname, join, relative, resolve, sep } from "node:path";
import { brotliCompressSync, brotliDecompressSync, constants as zlib } from "node:zlib";

const ENTRY_PAGE = "/index.html";
const TEXT_EXTENSIONS = new Set([".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".map"]);

function usage(message) {
  console.error(`embed-assets: ${message}`);
  console.error("usage: node scripts/embed-assets.mjs <dist folder> <output .cpp> [--function <name>]");
  process.exit(2);
}

function parseArguments(argv) {
  const positional = [];
  let functionName = "embedded_ui_assets";
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--function") {
      functionName = argv[++i] ?? usage("--function needs a name");
    } else {
      positional.push(argv[i]);
    }
  }
  if (positional.length !== 2) usage("expected a dist folder and an output file");
  if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(functionName)) usage(`not a C++ function name: ${functionName}`);
  return { distDir: resolve(positional[0]), outputFile: resolve(positional[1]), functionName };
}

function listFiles(dir) {
  const files = [];
  const walk = (folder) => {
    for (const name of readdirSync(folder).sort()) {
      const path = join(folder, name);
      const info = statSync(path);
      if (info.isDirectory()) walk(path);
      else if (info.isFile()) files.push(path);
    }
  };
  walk(dir);
  return files;
}

function compress(bytes, extension) {
  const mode =
    extension === ".woff2" ? zlib.BROTLI_MODE_FONT : TEXT_EXTENSIONS.has(extension) ? zlib.BROTLI_MODE_TEXT : zlib.BROTLI_MODE_GENERIC;
  const compressed = brotliCompressSync(bytes, {
    params: {
      [zlib.BROTLI_PARAM_QUALITY]: zlib.BROTLI_MAX_QUALITY,
      [zlib.BROTLI_PARAM_MODE]: mode,
      [zlib.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  // The program trusts these streams without a fallback, so prove them here.
  if (!brotliDecompressSync(compressed).equals(bytes)) throw new Error("brotli round trip failed");
  return compressed;
}

function scriptHashSource(bytes) {
  return `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
}

function compareWithoutCase(a, b) {
  const la = a.toLowerCase();
  const lb = b.toLowerCase();
  if (la !== lb) return la < lb ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Octal escapes of exactly three digits never swallow a following digit, unlike
// hex escapes, so every byte can be written on its own.
const BYTE_TEXT = Array.from({ length: 256 }, (_, byte) => {
  if (byte === 0x22) return '\\"';
  if (byte === 0x5c) return "\\\\";
  if (byte === 0x3f) return "\\?"; // keeps "??x" from reading as a trigraph under older standards
  if (byte >= 0x20 && byte < 0x7f) return String.fromCharCode(byte);
  return "\\" + byte.toString(8).padStart(3, "0");
});

function cppStringLiteral(bytes) {
  const lines = [];
  const lineLength = 120;
  let line = "";
  for (const byte of bytes) {
    line += BYTE_TEXT[byte];
    if (line.length >= lineLength) {
      lines.push(`"${line}"`);
      line = "";
    }
  }
  if (line.length > 0 || lines.length === 0) lines.push(`"${line}"`);
  return lines.join("\n    ");
}

function commentText(text) {
  return text.replace(/[^\x20-\x7e]/g, "?");
}

function cppQuoted(text) {
  return `"${Array.from(Buffer.from(text, "utf8"), (byte) => BYTE_TEXT[byte]).join("")}"`;
}

function main() {
  const { distDir, outputFile, functionName } = parseArguments(process.argv.slice(2));
  let files;
  try {
    files = listFiles(distDir);
  } catch (error) {
    usage(`cannot read ${distDir}: ${error.message}`);
  }

  const records = files.map((file) => {
    const key = "/" + relative(distDir, file).split(sep).join("/");
    const bytes = readFileSync(file);
    const extension = extname(file).toLowerCase();
    return {
      key,
      plainSize: bytes.length,
      compressed: compress(bytes, extension),
      hash: extension === ".js" ? scriptHashSource(bytes) : undefined,
    };
  });
  records.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  if (!records.some((record) => record.key === ENTRY_PAGE)) {
    usage(`${distDir} has no index.html: the window would have no page to show`);
  }

  const scripts = records
    .filter((record) => record.hash !== undefined)
    .sort((a, b) => compareWithoutCase(basename(a.key), basename(b.key)) || compareWithoutCase(a.key, b.key));

  const plainTotal = records.reduce((sum, record) => sum + record.plainSize, 0);
  const storedTotal = records.reduce((sum, record) => sum + record.compressed.length, 0);

  const out = [];
  out.push("// Generated by scripts/embed-assets.mjs; do not edit.");
  out.push(`// ${records.length} files, ${storedTotal} bytes stored for ${plainTotal} bytes of files.`);
  out.push('#include "config/embedded_assets.hpp"');
  out.push("");
  out.push("#include <array>");
  out.push("#include <cstdint>");
  out.push("");
  out.push("namespace quellorn::config {");
  out.push("namespace {");
  out.push("");
  out.push("using namespace std::string_view_literals;");
  out.push("");
  records.forEach((record, index) => {
    out.push(`// ${commentText(record.key)}: ${record.plainSize} bytes`);
    // One element more than the data: the literal's terminating zero, never part of the span.
    out.push(`constexpr std::uint8_t kFile${index}[${record.compressed.length + 1}] =`);
    out.push(`    ${cppStringLiteral(record.compressed)};`);
    out.push("");
  });
  out.push(`constexpr std::array<AssetRecord, ${records.length}> kRecords{{`);
  records.forEach((record, index) => {
    out.push(`    {${cppQuoted(record.key)}sv, std::span<const std::uint8_t>(kFile${index}, ${record.compressed.length})},`);
  });
  out.push("}};");
  out.push("");
  out.push(`constexpr std::array<ScriptHash, ${scripts.length}> kScriptHashes{{`);
  for (const record of scripts) out.push(`    {${cppQuoted(record.hash)}sv},  // ${commentText(record.key)}`);
  out.push("}};");
  out.push("");
  out.push("}  // namespace");
  out.push("");
  out.push(`const EmbeddedAssetSet& ${functionName}() {`);
  out.push(`    static const EmbeddedAssetSet assets(kRecords, kScriptHashes, ${cppQuoted(ENTRY_PAGE)}sv);`);
  out.push("    return assets;");
  out.push("}");
  out.push("");
  out.push("}  // namespace quellorn::config");
  out.push("");

  // Written beside the target and renamed, so an interrupted run never leaves half a file
  // that a later build would take as up to date.
  mkdirSync(dirname(outputFile), { recursive: true });
  const partial = `${outputFile}.partial`;
  writeFileSync(partial, out.join("\n"));
  renameSync(partial, outputFile);
}

main();
