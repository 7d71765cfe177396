# bash completion of nolpgen, which takes no arguments: nothing to offer.
_nolpgen() {
  COMPREPLY=()
}

complete -F _nolpgen nolpgen
