-- Drives kivo-lsp through Neovim's built-in client, as an editor user would:
-- open a .k file, let the client start the server and send didOpen itself,
-- then ask for hover, completion and definition and stop the client.
-- Environment: KIVO_LSP (the server), KIVO_LSP_SOURCE (the .k file),
-- KIVO_LSP_RESULTS (written: one "ok NAME" or "FAIL NAME: detail" line per
-- check, then "done").

local results = {}
local function check(name, passed, detail)
  if passed then
    table.insert(results, 'ok ' .. name)
  else
    table.insert(results, 'FAIL ' .. name .. ': ' .. vim.inspect(detail))
  end
end

local function finish()
  table.insert(results, 'done')
  local out = assert(io.open(os.getenv('KIVO_LSP_RESULTS'), 'w'))
  out:write(table.concat(results, '\n') .. '\n')
  out:close()
  vim.cmd('qall!')
end

-- From 0.11 on, client functions are methods.
local function supports(client, method)
  if vim.fn.has('nvim-0.11') == 1 then return client:supports_method(method) end
  return client.supports_method(method)
end

local ok, err = pcall(function()
  local source = os.getenv('KIVO_LSP_SOURCE')
  vim.cmd('edit ' .. vim.fn.fnameescape(source))
  local bufnr = vim.api.nvim_get_current_buf()

  local exit_code, exit_signal
  local client_id = vim.lsp.start_client({
    name = 'kivo-lsp',
    cmd = { os.getenv('KIVO_LSP') },
    root_dir = vim.fn.fnamemodify(source, ':h'),
    on_exit = function(code, signal) exit_code, exit_signal = code, signal end,
  })
  check('client started', client_id ~= nil, client_id)
  vim.lsp.buf_attach_client(bufnr, client_id)
  local client = vim.lsp.get_client_by_id(client_id)
  local initialized = vim.wait(5000, function() return client.server_capabilities ~= nil end, 10)
  check('initialize answered', initialized, exit_code)
  if not initialized then return end

  for _, method in ipairs({
    'textDocument/hover', 'textDocument/completion', 'textDocument/definition', 'textDocument/references',
  }) do
    check('supports ' .. method, supports(client, method), client.server_capabilities)
  end
  check('does not claim rename', not supports(client, 'textDocument/rename'), client.server_capabilities)

  local params = { textDocument = { uri = vim.uri_from_bufnr(bufnr) }, position = { line = 0, character = 3 } }
  -- The reply as { error, result }, or nil when the client did not send the
  -- request (it holds the method unsupported) or got no answer.
  local function ask(method)
    local replies = vim.lsp.buf_request_sync(bufnr, method, params, 3000) or {}
    return replies[client_id]
  end

  -- The server answers hover only for a document it was sent by didOpen.
  local hover = ask('textDocument/hover') or {}
  local contents = hover.result and hover.result.contents or {}
  check('hover after the client opened the document',
    hover.error == nil and contents.kind == 'markdown'
      and contents.value == '# Kivo Language\n\nThis is a Kivo source file.',
    hover)

  local completion = ask('textDocument/completion') or {}
  local items = completion.result and completion.result.items or {}
  check('completion items', completion.error == nil and #items == 25 and items[1].label == 'fn', completion)
  check('completion kind is Keyword', items[1] ~= nil and vim.lsp.protocol.CompletionItemKind[items[1].kind] == 'Keyword',
    items[1])

  local definition = ask('textDocument/definition')
  check('definition answered', definition ~= nil and definition.error == nil, definition)

  -- The client sends shutdown, then exit, and waits for the server to end.
  vim.lsp.stop_client(client_id)
  local ended = vim.wait(5000, function() return exit_code ~= nil end, 10)
  check('server ends with status 0 after shutdown and exit', ended and exit_code == 0 and exit_signal == 0,
    { code = exit_code, signal = exit_signal })
end)
check('script ran', ok, err)
finish()
