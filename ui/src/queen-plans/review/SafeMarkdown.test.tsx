import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { SafeMarkdown } from "./SafeMarkdown";

afterEach(cleanup);

describe("markdown from the service", () => {
  it("renders its markdown but no raw HTML, links or images", () => {
    const { container } = render(
      <SafeMarkdown text={'## security\n\n- **high** Secret written\n\n<img src=x onerror="alert(1)"><script>alert(2)</script>\n\n[docs](javascript:alert(3)) ![logo](https://example.com/x.png)'} />,
    );
    expect(container.querySelector("h2")?.textContent).toBe("security");
    expect(container.querySelector("strong")?.textContent).toBe("high");
    expect(container.querySelector("script, img, a, [onerror]")).toBeNull();
    expect(container.textContent).not.toContain("alert(1)");
    expect(container.textContent).toContain("docs");
  });
});
