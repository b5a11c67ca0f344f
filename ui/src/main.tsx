import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./shell/index.css";
import { MainFrame } from "./shell/MainFrame";
import { installTestHooks } from "./shell/testHooks";

installTestHooks();

const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("[shell] the page has no #root element");

createRoot(rootElement).render(
  <StrictMode>
    <MainFrame />
  </StrictMode>,
);
