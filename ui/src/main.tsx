import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./shell/index.css";
import { App } from "./shell/App";
import { installTestHooks } from "./shell/testHooks";

installTestHooks();

const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("[shell] the page has no #root element");

createRoot(rootElement).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
