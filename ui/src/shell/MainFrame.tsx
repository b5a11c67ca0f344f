// The main window's frame: the page draws its own title bar because the window has no
// system frame. The title bar stays empty until the hive tabs and window controls arrive.
export function MainFrame() {
  return (
    <div className="flex h-full w-full flex-col bg-neutral-950 font-sans text-neutral-200 antialiased">
      <header
        className="h-9 shrink-0 select-none border-b border-neutral-800 bg-neutral-900"
        data-testid="title-bar"
      />
      <main className="flex min-h-0 flex-1 items-center justify-center" data-testid="main-area">
        <h1 className="text-2xl font-semibold tracking-tight text-neutral-400">Quellorn</h1>
      </main>
    </div>
  );
}
