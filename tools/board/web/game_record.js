// A game's record (for sgf.js's writeGame) from its state as the board server sends it, made
// as the server makes its own: the in-page API writes its games' records with it, and the
// page the record of the game it keeps, so that a game whose server has gone can still be
// downloaded, or started again.
(function (root) {
  'use strict';

  const load = (name, file) => root[name] || (typeof require === 'function' ? require(file) : null);
  const moveTree = load('QuintetMoveTree', './move_tree.js');

  const playerText = (p) => (p.kind === 'engine' ? p.name + ' (' + p.turn_ms + ' ms a move)' : 'person');

  // A side's name: its player's, or, in a game loaded from a record that named other players,
  // the record's, followed by the player's once the side has played on.
  function recordName(state, side) {
    const player = playerText(state.players[side]);
    const named = (state.record_players || ['', ''])[side];
    if (!named || named === player) return player;
    const played = state.moves.some((m, i) => i % 2 === side && (m.by === 'person' || m.by === 'engine'));
    return played ? named + ', then ' + player : named;
  }

  // 'R' a resignation, 'T' a clock run out, 'F' an engine's failure, '' a five or a full board.
  function resultReason(reason) {
    if (reason === 'resign') return 'R';
    if (reason === 'time') return 'T';
    if (reason === 'five' || reason === 'full') return '';
    return 'F';
  }

  // engineNames: the names of the engines, by their index (a move an engine made for a
  // person, with Move now, names it).
  function recordFromState(state, engineNames) {
    const recordMove = (m, side) => {
      let comment = '';
      if (m.by === 'engine') {
        comment = m.ms + ' ms';
        if (state.players[side].kind !== 'engine') comment += ', move now by ' + engineNames[m.engine];
      }
      if (m.by === 'opening') comment = 'opening';
      return { x: m.x, y: m.y, opening: m.by === 'opening', comment };
    };
    const tree = moveTree.fromState(state);
    // The record's position of each node: the line's first, then the variations' in the
    // order they were played (a parent before its children).
    const position = new Array(tree.nodes.length).fill(0);
    const stones = new Array(tree.nodes.length).fill(0);
    tree.line.forEach((n, i) => { position[n] = i + 1; });
    const variations = [];
    for (let n = 1; n < tree.nodes.length; n++) {
      const node = tree.nodes[n];
      stones[n] = stones[node.parent] + 1;
      if (position[n] !== 0) continue;
      variations.push({ ...recordMove(node, (stones[n] - 1) % 2), parent: position[node.parent] });
      position[n] = tree.line.length + variations.length;
    }
    const winner = state.winner === 0 ? 'B+' : state.winner === 1 ? 'W+' : '0';
    return {
      size: state.size,
      rule: state.rule || '',
      black: recordName(state, 0),
      white: recordName(state, 1),
      clockMs: state.clock ? state.clock.total_ms : 0,
      result: state.over ? winner + (state.winner >= 0 ? resultReason(state.reason) : '') : '',
      resultText: state.result,
      moves: state.moves.map((m, i) => recordMove(m, i % 2)),
      variations,
    };
  }

  const api = { recordFromState };
  root.QuintetGameRecord = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
