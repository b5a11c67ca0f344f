import { describe, expect, it } from "vitest";
import { serviceBases } from "../../service-bases.config";
import { serviceConfig } from "./service";

describe("service bases of the build", () => {
  it("derive the four values from the build's origins", () => {
    expect(
      serviceBases({
        QUELLORN_SERVICE_API_ORIGIN: "http://127.0.0.1:47810",
        QUELLORN_SERVICE_WS_ORIGIN: "ws://127.0.0.1:47810",
        QUELLORN_LANDING_ORIGIN: "http://127.0.0.1:47810",
      }),
    ).toEqual({
      VITE_API_BASE: "http://127.0.0.1:47810/v1",
      VITE_LANDING_BASE: "http://127.0.0.1:47810",
      VITE_QUEEN_API_BASE: "http://127.0.0.1:47810/v1/queen",
      VITE_QUEEN_WS_URL: "ws://127.0.0.1:47810/queen-ws",
    });
  });

  it("fall back to the release origins when the build names none", () => {
    expect(serviceBases({}).VITE_API_BASE).toBe("https://api.quellorn.app/v1");
    expect(serviceBases({ QUELLORN_SERVICE_API_ORIGIN: "  " }).VITE_QUEEN_WS_URL).toBe("wss://api.quellorn.app/queen-ws");
  });

  it.each([
    ["QUELLORN_SERVICE_API_ORIGIN", "https://api.example/v1"],
    ["QUELLORN_SERVICE_API_ORIGIN", "ftp://api.example"],
    ["QUELLORN_SERVICE_WS_ORIGIN", "https://api.example"],
    ["QUELLORN_LANDING_ORIGIN", "https://a.example https://b.example"],
  ])("refuse %s=%s, which is not one origin of the right kind", (name, value) => {
    expect(() => serviceBases({ [name]: value })).toThrow(name);
  });

  it("reach the page as build-time constants", () => {
    expect(serviceConfig.apiBase).toMatch(/\/v1$/);
    expect(serviceConfig.queenApiBase).toBe(`${serviceConfig.apiBase}/queen`);
  });
});
