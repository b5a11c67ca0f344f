// The frame the planner's graphs share (the plan and the topology): React Flow fitted to
// its tasks or workers, read-only (nothing dragged or connected), dark, with zoom buttons.
import "@xyflow/react/dist/style.css";
import { Controls, Handle, Position, ReactFlow, type Edge, type Node, type NodeTypes, type ReactFlowProps } from "@xyflow/react";
import type { ReactNode } from "react";
import "./flowFrame.css";

type FrameProps<N extends Node> = Pick<
  ReactFlowProps<N, Edge>,
  "minZoom" | "maxZoom" | "elementsSelectable" | "disableKeyboardA11y" | "onNodeClick" | "onPaneClick"
> & {
  nodes: N[];
  edges: Edge[];
  nodeTypes: NodeTypes;
  /** Drawn behind the graph, such as a background grid. */
  children?: ReactNode;
};

export function FlowFrame<N extends Node>({ children, ...props }: FrameProps<N>) {
  return (
    <ReactFlow<N, Edge>
      {...props}
      className="flow-frame"
      fitView
      fitViewOptions={{ padding: 0.2 }}
      nodesDraggable={false}
      nodesConnectable={false}
      proOptions={{ hideAttribution: true }}
      colorMode="dark"
    >
      {children}
      <Controls showInteractive={false} />
    </ReactFlow>
  );
}

/** A node's edge ends, top (in) and bottom (out), present for the edges but not shown. */
export function HiddenHandles() {
  return (
    <>
      <Handle type="target" position={Position.Top} isConnectable={false} className="!opacity-0" />
      <Handle type="source" position={Position.Bottom} isConnectable={false} className="!opacity-0" />
    </>
  );
}
