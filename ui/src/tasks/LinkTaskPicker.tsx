// The "Link to task…" dialog: search every hive's tasks and focus the current hive on one.
import { useEffect, useMemo, useRef, useState } from "react";
import { appBus } from "../shell/appBus";
import { Dialog, inputClass } from "../shell/Dialog";
import { linkTaskToCurrentHive, pickerResults, pickerRowDetail } from "./taskPicker";
import { useTasksStore } from "./tasksStore";

export function LinkTaskPicker() {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const tasks = useTasksStore((s) => s.tasks);
  const search = useRef<HTMLInputElement>(null);
  const results = useMemo(() => pickerResults(tasks, query), [tasks, query]);

  useEffect(
    () =>
      appBus.on("hive.link-task.open", () => {
        setQuery("");
        setHighlight(0);
        setOpen(true);
        void useTasksStore.getState().loadFor(null);
        requestAnimationFrame(() => search.current?.focus());
      }),
    [],
  );

  useEffect(() => setHighlight((h) => Math.min(h, Math.max(0, results.length - 1))), [results.length]);

  const pick = (taskId: string) => {
    setOpen(false);
    void linkTaskToCurrentHive(taskId);
  };

  const empty = tasks.length === 0 ? "No tasks yet — create one from the Kanban first." : "No tasks match your search.";

  return (
    <Dialog open={open} onOpenChange={setOpen} title="Link to task…" description="Pick a task to focus this Hive on. Doesn't change the task's primary Hive." className="w-[32rem]">
      <input
        ref={search}
        autoFocus
        aria-label="Search tasks"
        placeholder="Search tasks across all Hives"
        data-testid="link-task-search"
        className={inputClass}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setHighlight(0);
        }}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown") setHighlight((h) => Math.min(h + 1, Math.max(0, results.length - 1)));
          else if (e.key === "ArrowUp") setHighlight((h) => Math.max(h - 1, 0));
          else if (e.key === "Enter") {
            const task = results[highlight];
            if (task) pick(task.id);
          } else return;
          e.preventDefault();
        }}
      />
      {results.length === 0 ? (
        <p className="mt-3 px-1 text-neutral-500" data-testid="link-task-empty">{empty}</p>
      ) : (
        <ul role="listbox" aria-label="Tasks" className="mt-3 flex max-h-80 flex-col overflow-y-auto">
          {results.map((task, i) => (
            <li
              key={task.id}
              role="option"
              aria-selected={i === highlight}
              data-task-id={task.id}
              onMouseEnter={() => setHighlight(i)}
              onClick={() => pick(task.id)}
              className={`flex cursor-pointer flex-col rounded-md px-2 py-1.5 ${i === highlight ? "bg-neutral-800" : ""}`}
            >
              <span className="truncate text-neutral-100">{task.title}</span>
              <span className="text-xs text-neutral-500">{pickerRowDetail(task)}</span>
            </li>
          ))}
        </ul>
      )}
    </Dialog>
  );
}
